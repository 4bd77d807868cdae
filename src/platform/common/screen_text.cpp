// UTF-8 characters of a text and the controls that are shown as '?' (see screen_text.h).
#include "platform/common/screen_text.h"

#include <algorithm>

namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 0;
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  unsigned char lead = at(0);
  size_t length;
  // The range of the second byte is narrower after some leads: that is what rules out
  // overlong forms (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
  unsigned char low = 0x80, high = 0xBF;
  if (InRange(lead, 0xC2, 0xDF)) length = 2;
  else if (InRange(lead, 0xE0, 0xEF)) length = 3;
  else if (InRange(lead, 0xF0, 0xF4)) length = 4;
  else return 0;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (pos + length > text.size() || !InRange(at(1), low, high)) return 0;
  for (size_t i = 2; i < length; ++i)
    if (!InRange(at(i), 0x80, 0xBF)) return 0;
  return length;
}

namespace {

// The length of the character that starts at text[pos] (pos < text.size()).
size_t CharacterLength(std::string_view text, size_t pos) {
  return std::max<size_t>(1, Utf8SequenceLength(text, pos));
}

}  // namespace

std::vector<size_t> Utf8CharacterStarts(std::string_view text) {
  std::vector<size_t> starts;
  for (size_t pos = 0; pos < text.size(); pos += CharacterLength(text, pos)) starts.push_back(pos);
  return starts;
}

size_t CharacterStartAt(std::string_view text, size_t pos) {
  if (pos >= text.size()) return text.size();
  size_t start = 0;
  for (size_t next; (next = start + CharacterLength(text, start)) <= pos;) start = next;
  return start;
}

size_t NextCharacter(std::string_view text, size_t pos) {
  size_t start = CharacterStartAt(text, pos);
  if (start >= text.size()) return text.size();
  return start + CharacterLength(text, start);
}

size_t PreviousCharacter(std::string_view text, size_t pos) {
  size_t start = CharacterStartAt(text, pos);
  if (start == 0) return 0;
  return CharacterStartAt(text, start - 1);
}

bool IsScreenControl(std::string_view character) {
  if (character.empty()) return false;
  auto at = [&](size_t i) { return static_cast<unsigned char>(character[i]); };
  switch (character.size()) {
    case 1:  // C0, DEL, and a raw C1 byte (it is part of no UTF-8 sequence here)
      return at(0) < 0x20 || at(0) == 0x7F || InRange(at(0), 0x80, 0x9F);
    case 2:  // U+0080-U+009F
      return at(0) == 0xC2 && InRange(at(1), 0x80, 0x9F);
    case 3:  // U+202A-U+202E, U+2066-U+2069
      return at(0) == 0xE2 && ((at(1) == 0x80 && InRange(at(2), 0xAA, 0xAE)) ||
                               (at(1) == 0x81 && InRange(at(2), 0xA6, 0xA9)));
    default:
      return false;
  }
}

std::string ScreenSafeText(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    std::string_view character = text.substr(pos, CharacterLength(text, pos));
    if (IsScreenControl(character)) safe += '?';
    else safe += character;
    pos += character.size();
  }
  return safe;
}
