// The conversion between dialog units and pixels: rounding to the nearest with halves away
// from zero, the way back from pixels, and the base width of a font. (The Windows platform
// tests set the same conversion beside the system's own under Wine.)
#include <gtest/gtest.h>

#include "platform/common/dialog_units.h"

namespace {

TEST(DialogUnits, MulDivRoundsToTheNearestWithHalvesAwayFromZero) {
  struct Case {
    int number, numerator, denominator, expected;
  };
  const Case cases[] = {
      {0, 6, 4, 0},      {1, 6, 4, 2},       {-1, 6, 4, -2},     {3, 6, 4, 5},
      {-3, 6, 4, -5},    {3, 6, -4, -5},     {-3, -6, 4, 5},     {5, 7, 4, 9},    // 8.75
      {6, 13, 8, 10},    {14, 13, 8, 23},    {20, 13, 8, 33},    {5, 13, 8, 8},   // 8.125
      {4, 13, 8, 7},     {7, 1, 2, 4},       {-7, 1, 2, -4},     {1, 1, 3, 0},
      {2, 1, 3, 1},      {-2, 1, 3, -1},     {1, 5, 0, -1},
      // The product does not fit in 32 bits.
      {0x40000000, 6, 4, 0x60000000}, {2000000000, 3, 4, 1500000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDivRounded(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
}

// Every base unit of at least as many pixels as it holds units: what the pixels of some
// units convert back to is those units, and pixels that no units give go to the fewest
// units that reach them.
TEST(DialogUnits, PixelsGoBackToTheUnitsTheyWereConvertedFrom) {
  for (int per : {DIALOG_UNITS_ACROSS, DIALOG_UNITS_DOWN}) {
    for (int base = per; base <= 48; ++base) {
      SCOPED_TRACE(testing::Message() << base << " / " << per);
      for (int units = -50; units <= 1000; ++units)
        ASSERT_EQ(PixelsToDialogUnits(DialogUnitsToPixels(units, base, per), base, per), units)
            << units;
      for (int pixels = -60; pixels <= 1200; ++pixels) {
        int units = PixelsToDialogUnits(pixels, base, per);
        ASSERT_GE(DialogUnitsToPixels(units, base, per), pixels) << pixels;
        ASSERT_LT(DialogUnitsToPixels(units - 1, base, per), pixels) << pixels;
      }
    }
  }
}

TEST(DialogUnits, BaseWidthIsTheLettersAverageRounded) {
  EXPECT_EQ(DialogBaseWidth(52 * 6), 6);
  EXPECT_EQ(DialogBaseWidth(337), 6);  // 6.48
  EXPECT_EQ(DialogBaseWidth(338), 7);  // 6.5: up
  EXPECT_EQ(DialogBaseWidth(363), 7);  // 6.98
  EXPECT_EQ(DialogBaseWidth(389), 7);  // 7.48
  EXPECT_EQ(DialogBaseWidth(390), 8);
}

}  // namespace
