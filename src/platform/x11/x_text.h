// Text as the X front end shows it: split into characters, with the unsafe ones replaced.
//
// Names are bytes and Linux names are UTF-8. A character is one ASCII byte or one whole
// UTF-8 sequence; a byte that starts no valid sequence is a character of its own (the
// split of platform/common/screen_text.h, which the window manager counts its carets
// in). Control characters (C0, DEL, C1), the bidirectional embeddings, overrides and
// isolates, and broken bytes are shown as '?', so a name can neither hide text nor turn
// it around.
#pragma once

#include <string>
#include <string_view>

namespace x11 {

// A text as it is shown: valid UTF-8 with one character for each character of the text
// it shows, in the same order, so that an index counts the same characters in both.
// Being valid, its characters start at every byte that is no continuation byte.
struct ShownText {
  std::string text;

  size_t count() const;
  // The characters [from, to), clamped to the text.
  std::string_view Characters(size_t from, size_t to) const;
  // Whether character index is the ASCII character c; false past the end.
  bool Is(size_t index, char c) const {
    return Characters(index, index + 1) == std::string_view(&c, 1);
  }
};

// keepLineBreaks: a '\n' stays itself (the lines of a static control), for the caller to
// break the lines at; it is never drawn.
ShownText ShowText(std::string_view text, bool keepLineBreaks = false);

// The index of the character that holds byte offset in text; the count of characters for
// an offset at or past the end (a caret after the last character).
int CharacterIndexAt(std::string_view text, int offset);

// The code point as UTF-8 into out (room for four bytes): the count of bytes written,
// 0 for a value that is no character.
int EncodeUtf8(unsigned codePoint, char* out);
// The code point of the character at byte pos of valid UTF-8 (shown text) into codePoint:
// the count of its bytes.
int DecodeUtf8(std::string_view text, size_t pos, unsigned* codePoint);

}  // namespace x11
