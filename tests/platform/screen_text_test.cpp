// Text for the screen: which bytes make one character, and which characters are shown as
// '?' because a terminal would obey them (a name that clears the screen, hides text or
// reorders what the user reads).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/screen_text.h"

namespace {

// The cases feed raw byte strings to the screen filter and the character finder, then walk one
// mixed string forwards and backwards. Positions are byte offsets, and the text's size serves as
// the position after the last character.
struct SafeCase {
  const char* name;
  std::string text, shown;
};

TEST(ScreenText, ControlsBecomeQuestionMarksAndEverythingElseStays) {
  const std::vector<SafeCase> cases = {
      {"plain ASCII", "setup/readme.txt", "setup/readme.txt"},
      {"escape sequence that clears the screen", "a\x1b[2Jb", "a?[2Jb"},
      {"title sequence ended by BEL", "\x1b]0;owned\x07.txt", "?]0;owned?.txt"},
      {"tab, line feed, carriage return and DEL", "a\tb\nc\rd\x7f", "a?b?c?d?"},
      {"raw C1 bytes, CSI and NEL", "a\x9b" "2Jb\x85", "a?2Jb?"},
      {"UTF-8 encoded C1: U+009B and U+0080", "a\xc2\x9b" "2J\xc2\x80", "a?2J?"},
      {"right-to-left override U+202E", "evil\xe2\x80\xaetxt.exe", "evil?txt.exe"},
      {"every embedding and override U+202A-U+202E",
       "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae", "?????"},
      {"isolates U+2066-U+2069", "\xe2\x81\xa6" "a\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "?a???"},
      {"letters beyond ASCII stay", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"},
      {"neighbours of the controls stay: U+00A0, U+2029, U+202F, U+2065, U+206A",
       "\xc2\xa0\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
       "\xc2\xa0\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
      {"a Latin-1 byte that is no control stays", "caf\xe9", "caf\xe9"},
      {"overlong ESC: its C1 byte goes", "\xc0\x9b[2J", "\xc0?[2J"},
      {"three-byte overlong of CSI", "\xe0\x82\x9b", "\xe0??"},
      {"surrogate half: its C1 byte goes", "\xed\xa0\x80", "\xed\xa0?"},
      {"a cut sequence before a C1 byte", "\xe2\x9b", "\xe2?"},
  };
  for (const SafeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScreenSafeText(c.text), c.shown);
  }
}

TEST(ScreenText, CharactersAreValidSequencesOrSingleBytes) {
  // starts holds the byte offset of each character; a byte outside a valid sequence counts as a
  // character of its own.
  struct Case {
    const char* name;
    std::string text;
    std::vector<size_t> starts;
  };
  // In the second row the lengths 2, 3 and 4 put the final x at offset 9. F4 90 80 80 would be
  // U+110000, one past the limit, so it falls apart into four single bytes.
  const std::vector<Case> cases = {
      {"ASCII", "ab", {0, 1}},
      {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80x", {0, 2, 5, 9}},
      {"a cut sequence at the end", "a\xe2\x82", {0, 1, 2}},
      {"a stray continuation byte", "\x80" "a", {0, 1}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {0, 1, 2, 3}},
      {"the last code point", "\xf4\x8f\xbf\xbf", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8CharacterStarts(c.text), c.starts);
  }
}

TEST(ScreenText, StepsGoOverWholeCharacters) {
  // The characters start at 0, 1 and 3, and the text ends at 6.
  const std::string text = "a\xc3\xa9\xe2\x82\xac";  // a, e acute, euro sign
  EXPECT_EQ(NextCharacter(text, 0), 1u);
  EXPECT_EQ(NextCharacter(text, 1), 3u);
  EXPECT_EQ(NextCharacter(text, 2), 3u);  // from inside a character: the next one
  EXPECT_EQ(NextCharacter(text, 3), 6u);
  // A step at the end stays there, as a step back from 0 does, so a loop has to compare with the
  // bounds itself.
  EXPECT_EQ(NextCharacter(text, 6), 6u);
  EXPECT_EQ(PreviousCharacter(text, 6), 3u);
  EXPECT_EQ(PreviousCharacter(text, 4), 1u);  // inside the euro sign: the one before it
  EXPECT_EQ(PreviousCharacter(text, 3), 1u);
  EXPECT_EQ(PreviousCharacter(text, 1), 0u);
  EXPECT_EQ(PreviousCharacter(text, 0), 0u);
  EXPECT_EQ(CharacterStartAt(text, 5), 3u);
  // An offset past the text is cut to its size.
  EXPECT_EQ(CharacterStartAt(text, 99), 6u);
}

}  // namespace
