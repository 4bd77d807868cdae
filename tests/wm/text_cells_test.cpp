// The cells of each character: the same as the C library's UTF-8 locale counts them (which
// is how a terminal lays out what it is sent), for every code point that locale knows.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "platform/wm/driver.h"

namespace {

std::string Encode(char32_t point) {
  std::string out;
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | point >> 6);
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | point >> 12);
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | point >> 18);
    out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  return out;
}

TEST(TextCells, EveryCharacterAsTheLocaleCountsIt) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  int compared = 0, differ = 0;
  for (char32_t point = 0xA0; point <= 0x10FFFF; ++point) {
    if (point >= 0xD800 && point <= 0xDFFF) continue;
    int expected = wcwidth(static_cast<wchar_t>(point));
    std::string character = Encode(point);
    // Unassigned code points (-1) have no width to compare; controls show as one '?'.
    if (expected < 0 || (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069))
      continue;
    ++compared;
    if (WmCharacterCells(character) != expected && ++differ <= 10)
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(point) << ": "
                    << WmCharacterCells(character) << " cells, the locale says " << expected;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(compared, 100000) << "the locale knows the ideographs";
  std::setlocale(LC_CTYPE, "C");
}

TEST(TextCells, TextsAndWrappingCountCells) {
  // ASCII, a wide kanji, an emoji, an e with a combining acute, a stray byte (one '?').
  EXPECT_EQ(WmTextCells("a\xE6\x97\xA5\xF0\x9F\x8E\x89" "e\xCC\x81\xFF"), 1 + 2 + 2 + 1 + 1);
  // Six kanji in lines of 5 cells: two a line, never half of one; a blank still breaks.
  const std::string k = "\xE6\x97\xA5";
  EXPECT_EQ(WmWrapText(k + k + k + k + k + k, 5), (std::vector<std::string>{k + k, k + k, k + k}));
  EXPECT_EQ(WmWrapText("ab " + k + k, 5), (std::vector<std::string>{"ab", k + k}));
  EXPECT_EQ(WmWrapText(k, 1), (std::vector<std::string>{k})) << "one at least";
}

}  // namespace
