// Splitting and cleaning text for display.
#include "platform/x11/x_text.h"

#include <algorithm>

#include "platform/common/screen_text.h"

namespace x11 {

ShownText ShowText(std::string_view text) {
  ShownText shown;
  std::vector<size_t> starts = Utf8CharacterStarts(text);
  shown.text.reserve(text.size());
  shown.starts.reserve(starts.size() + 1);
  for (size_t i = 0; i < starts.size(); ++i) {
    size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    std::string_view character = text.substr(starts[i], end - starts[i]);
    shown.starts.push_back(shown.text.size());
    // A byte of its own above ASCII is part of no sequence: broken, shown as '?' too.
    bool broken = character.size() == 1 && static_cast<unsigned char>(character[0]) >= 0x80;
    if (broken || IsScreenControl(character)) shown.text += '?';
    else shown.text += character;
  }
  shown.starts.push_back(shown.text.size());
  return shown;
}

std::string_view ShownText::Characters(size_t from, size_t to) const {
  to = std::min(to, count());
  from = std::min(from, to);
  return std::string_view(text).substr(starts[from], starts[to] - starts[from]);
}

int CharacterIndexAt(std::string_view text, int offset) {
  std::vector<size_t> starts = Utf8CharacterStarts(text);
  return static_cast<int>(std::lower_bound(starts.begin(), starts.end(),
                                           static_cast<size_t>(std::max(0, offset))) -
                          starts.begin());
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
