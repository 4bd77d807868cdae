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
#include <vector>

namespace x11 {

// A text as it is shown: valid UTF-8 with one character for each character of the text
// it shows, in the same order, so that an index counts the same characters in both.
struct ShownText {
  std::string text;
  std::vector<size_t> starts;  // where each character starts in text, then text.size()

  size_t count() const { return starts.size() - 1; }
  // The characters [from, to), clamped to the text.
  std::string_view Characters(size_t from, size_t to) const;
};

ShownText ShowText(std::string_view text);

// The index of the character that holds byte offset in text; the count of characters for
// an offset at or past the end (a caret after the last character).
int CharacterIndexAt(std::string_view text, int offset);

// The code point as UTF-8 (nothing for a value that is no character).
std::string EncodeUtf8(unsigned codePoint);

}  // namespace x11
