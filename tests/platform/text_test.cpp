// The text services: wsprintf's conversions, cutting to the buffer, the lstr family.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/kernel.h"

namespace {

// The formatting cases check both the text written and the returned length, which leaves out the
// NUL. The later tests use '#' as a marker to see that nothing is written beyond the size given,
// and compare strings by the sign of the result.
TEST(TextTest, WsprintfConversions) {
  char out[128];
  struct Case {
    int length;
    std::string text, expected;
  };
  // Braced initializers are evaluated from left to right, so each wsprintf fills out before its
  // own row copies it into text, and that copy is made before the next row overwrites the buffer.
  // Rows that kept a pointer to out would all show the last text.
  const Case cases[] = {
      {wsprintf(out, "Error %d running command %s", 2, "setup.exe"), out, "Error 2 running command setup.exe"},
      {wsprintf(out, "%d|%d|%d", -32768, 0, 65535), out, "-32768|0|65535"},
      {wsprintf(out, "%08lx", static_cast<uint32_t>(0xBADC0DE)), out, "0badc0de"},
      {wsprintf(out, "%08lx", static_cast<uint32_t>(0xFFFFFFFF)), out, "ffffffff"},
      {wsprintf(out, "crc %08lx != %08lx", static_cast<uint32_t>(1), static_cast<uint32_t>(0x12345678)), out,
       "crc 00000001 != 12345678"},
      {wsprintf(out, "%s [%s]", "Ferrox Self-Extractor", "setup.exe"), out, "Ferrox Self-Extractor [setup.exe]"},
      {wsprintf(out, "100%% of %s", ""), out, "100% of "},
      {wsprintf(out, "%05d", -42), out, "-0042"},
      {wsprintf(out, "%6d|%2d", -42, 123), out, "   -42|123"},
      {wsprintf(out, "%d %ld", INT32_MIN, static_cast<int32_t>(INT32_MIN)), out, "-2147483648 -2147483648"},
      {wsprintf(out, "%u %lu", 0u, static_cast<uint32_t>(0xFFFFFFFF)), out, "0 4294967295"},
      {wsprintf(out, "%x %X %lX %4x", 0xABCu, 0xABCu, static_cast<uint32_t>(0xDEADBEEF), 0u), out,
       "abc ABC DEADBEEF    0"},
      {wsprintf(out, "no conversions"), out, "no conversions"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, c.expected);
    EXPECT_EQ(c.length, static_cast<int>(c.expected.size())) << c.expected;
  }
}

TEST(TextTest, WsprintfNCutsToTheBuffer) {
  struct Case {
    size_t size;
    const char* expected;
  };
  // The size includes the NUL: 11 leaves room for the ten characters of "File a\b.t", and 1 for
  // the NUL alone.
  const Case cases[] = {{64, "File a\\b.txt is 12 bytes"}, {11, "File a\\b.t"}, {2, "F"}, {1, ""}};
  for (const Case& c : cases) {
    char out[80];
    // out is larger than the largest size, so out[c.size] is a valid byte that must still hold
    // '#'.
    memset(out, '#', sizeof out);
    int n = wsprintfN(out, c.size, "File %s is %d bytes", "a\\b.txt", 12);
    EXPECT_STREQ(out, c.expected) << c.size;
    EXPECT_EQ(n, static_cast<int>(strlen(c.expected)));
    EXPECT_EQ(out[c.size], '#') << "wrote past the buffer";
  }
  // With size 0 there is no room even for a NUL, so the byte must stay as it is.
  char untouched = '#';
  EXPECT_EQ(wsprintfN(&untouched, 0, "%s", "x"), 0);
  EXPECT_EQ(untouched, '#');
}

TEST(TextTest, LstrFamily) {
  char buffer[32] = "";
  EXPECT_EQ(lstrcpy(buffer, "Unzip"), buffer);
  EXPECT_STREQ(lstrcat(buffer, " To"), "Unzip To");
  EXPECT_EQ(lstrlen(buffer), 8);
  EXPECT_EQ(lstrlen(nullptr), 0);
  char cut[8];
  memset(cut, '#', sizeof cut);
  // The count 5 covers four characters and the NUL at cut[4]; cut[5] is the first byte that must
  // survive.
  EXPECT_STREQ(lstrcpyn(cut, "0123456789", 5), "0123");
  EXPECT_EQ(cut[5], '#');

  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {{".", ".", 0},          {"C:\\Temp\\A.EXE", "c:\\temp\\a.exe", 0},
                        {"abc", "abd", -1},     {"abd", "ABC", 1},
                        {"ab", "abc", -1},      {"", "", 0},
                        {"\xe9", "\xc9", 1}};  // only ASCII letters fold
  for (const Case& c : cases) {
    int r = lstrcmpi(c.a, c.b);
    // Only the sign of the result is compared, reduced to -1, 0 or 1, so the test does not depend
    // on its size.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
}

// A path's length in UTF-16 units, wherever a character falls among the eight-byte runs
// of ASCII that are counted at once: one unit for ASCII and for a character of two or
// three bytes, two for one of four, none for a stray continuation byte, one for each other
// byte of no character and two for a lone lead byte of four.
TEST(TextTest, PathUnitsWhereverTheCharactersFall) {
  struct Case {
    std::string character;
    size_t units;
  };
  const Case cases[] = {{"a", 1}, {"\xC3\xA9", 1}, {"\xE2\x82\xAC", 1}, {"\xF0\x9F\x98\x80", 2},
                        {"\x80", 0}, {"\xC3", 1}, {"\xF0", 2}, {"\xE2\x82\xAC\xF0\x9F\x98\x80", 3}};
  for (const Case& c : cases) {
    for (size_t before = 0; before < 18; ++before) {
      for (size_t after : {size_t{0}, size_t{3}, size_t{9}}) {
        std::string path = std::string(before, 'x') + c.character + std::string(after, '/');
        EXPECT_EQ(PathUnits(path.c_str()), before + c.units + after) << before << " + " << c.units;
      }
    }
  }
  EXPECT_EQ(PathUnits(""), 0u);
  EXPECT_EQ(PathUnits(std::string(259, 'n').c_str()), 259u);
}

}  // namespace
