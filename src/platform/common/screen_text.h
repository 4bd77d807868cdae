// Text on its way to a screen: its UTF-8 characters, and the characters that must never
// reach a terminal.
//
// Names are bytes and Linux names are UTF-8, so every front end splits a text into the
// same characters: one per valid UTF-8 sequence (shortest form, no surrogate, at most
// U+10FFFF), and one per byte that is part of none. Entry names come from the archive, so
// a name could carry what a terminal obeys instead of showing it: C0 controls and DEL, C1
// controls (as raw bytes 0x80-0x9F, which an 8-bit terminal takes for controls, or encoded
// in UTF-8), and the bidirectional overrides and isolates that make text read in another
// order than it is stored (U+202A-U+202E, U+2066-U+2069). A front end shows each of them
// as '?'; the names on disk stay as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The length of the valid UTF-8 sequence of two to four bytes that starts at text[pos],
// or 0 when none starts there (an ASCII byte, a stray or broken byte, an overlong form).
size_t Utf8SequenceLength(std::string_view text, size_t pos);

// The byte offset at which each character of text starts (see above).
std::vector<size_t> Utf8CharacterStarts(std::string_view text);

// The start of the character after / before the one at byte offset pos (pos itself is
// taken to the start of the character that holds it). Clamped to [0, text.size()].
size_t NextCharacter(std::string_view text, size_t pos);
size_t PreviousCharacter(std::string_view text, size_t pos);
// The start of the character that holds byte offset pos; text.size() for pos at or past
// the end.
size_t CharacterStartAt(std::string_view text, size_t pos);

// Whether one character (as split above) is a control that a screen must not receive.
bool IsScreenControl(std::string_view character);

// text with every such control replaced by '?', every other byte as it was.
std::string ScreenSafeText(std::string_view text);
