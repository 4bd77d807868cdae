// Splitting and cleaning text for display.
#include "platform/x11/x_text.h"

namespace x11 {
namespace {

// The length of the UTF-8 sequence at text[pos] and its code point; 0 when it is none.
size_t DecodeAt(std::string_view text, size_t pos, unsigned* codePoint) {
  unsigned char lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || pos + length > text.size()) return 0;
  unsigned value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = value << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past the last plane are no characters.
  static const unsigned kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
    return 0;
  *codePoint = value;
  return length;
}

bool Unsafe(unsigned c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::vector<std::string> ShownCharacters(std::string_view text) {
  std::vector<std::string> characters;
  size_t pos = 0;
  while (pos < text.size()) {
    unsigned codePoint = 0;
    size_t length = DecodeAt(text, pos, &codePoint);
    if (length == 0 || Unsafe(codePoint)) {
      characters.emplace_back("?");
      pos += length ? length : 1;
      continue;
    }
    characters.emplace_back(text.substr(pos, length));
    pos += length;
  }
  return characters;
}

std::string JoinCharacters(const std::vector<std::string>& characters, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to && i < characters.size(); ++i) out += characters[i];
  return out;
}

int CharacterIndexAt(std::string_view text, int offset) {
  int index = 0;
  size_t pos = 0;
  while (pos < text.size() && pos < static_cast<size_t>(offset > 0 ? offset : 0)) {
    unsigned codePoint = 0;
    size_t length = DecodeAt(text, pos, &codePoint);
    pos += length ? length : 1;
    ++index;
  }
  return index;
}

std::string EncodeUtf8(unsigned c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    if (c >= 0xD800 && c <= 0xDFFF) return out;
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace x11
