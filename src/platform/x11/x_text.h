// Text as the X front end shows it: split into characters, with the unsafe ones replaced.
//
// Names are bytes and Linux names are UTF-8. A character is one ASCII byte or one whole
// UTF-8 sequence; a byte that starts no valid sequence is a character of its own. Control
// characters (C0, DEL, C1), the bidirectional embeddings, overrides and isolates, and
// broken bytes are shown as '?', so a name can neither hide text nor turn it around.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace x11 {

// The characters of text as they are shown, one string (valid UTF-8) per character.
std::vector<std::string> ShownCharacters(std::string_view text);

// The characters [from, to) as one text.
std::string JoinCharacters(const std::vector<std::string>& characters, size_t from, size_t to);

// The index of the character that holds byte offset in text; the count of characters for
// an offset at or past the end (a caret after the last character).
int CharacterIndexAt(std::string_view text, int offset);

// The code point as UTF-8 (nothing for a value that is no character).
std::string EncodeUtf8(unsigned codePoint);

}  // namespace x11
