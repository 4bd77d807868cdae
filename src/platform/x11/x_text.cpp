// Splitting and cleaning text for display.
#include "platform/x11/x_text.h"

#include <algorithm>

#include "platform/common/screen_text.h"

namespace x11 {
namespace {

// The length of the character of text that starts at pos (see screen_text.h).
size_t CharacterLength(std::string_view text, size_t pos) {
  return std::max<size_t>(1, Utf8SequenceLength(text, pos));
}

// The byte offset of character index in valid UTF-8; its size for an index past the end.
size_t Offset(std::string_view text, size_t index) {
  size_t pos = 0;
  for (; pos < text.size(); ++pos)
    if ((text[pos] & 0xC0) != 0x80 && index-- == 0) break;
  return pos;
}

}  // namespace

ShownText ShowText(std::string_view text, bool keepLineBreaks) {
  ShownText shown;
  shown.text.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    std::string_view character(text.data() + pos, CharacterLength(text, pos));
    pos += character.size();
    // A byte of its own above ASCII is part of no sequence: broken, shown as '?' too.
    bool broken = character.size() == 1 && static_cast<unsigned char>(character[0]) >= 0x80;
    bool kept = keepLineBreaks && character == "\n";
    if (!kept && (broken || IsScreenControl(character))) shown.text += '?';
    else shown.text += character;
  }
  return shown;
}

size_t ShownText::count() const {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                           [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string_view ShownText::Characters(size_t from, size_t to) const {
  size_t end = Offset(text, to), start = std::min(Offset(text, from), end);
  return std::string_view(text.data() + start, end - start);
}

int CharacterIndexAt(std::string_view text, int offset) {
  int index = 0;
  for (size_t pos = 0; pos < text.size() && pos < static_cast<size_t>(std::max(0, offset));
       pos += CharacterLength(text, pos))
    ++index;
  return index;
}

int EncodeUtf8(unsigned c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  // The lead byte's marker and the count of continuation bytes after it.
  int more = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  out[0] = static_cast<char>(0xFF00 >> (more + 1) | c >> (6 * more));
  for (int i = 1; i <= more; ++i) out[i] = static_cast<char>(0x80 | (c >> (6 * (more - i)) & 0x3F));
  return more + 1;
}

int DecodeUtf8(std::string_view text, size_t pos, unsigned* codePoint) {
  unsigned c = static_cast<unsigned char>(text[pos]);
  // The count of continuation bytes, and the lead byte's bits of the value.
  int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  c &= more ? 0x3Fu >> more : 0x7Fu;
  for (int i = 1; i <= more; ++i) c = c << 6 | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  *codePoint = c;
  return more + 1;
}

}  // namespace x11
