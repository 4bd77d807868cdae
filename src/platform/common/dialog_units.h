// Dialog units and pixels, converted as a dialog manager converts a template's numbers.
//
// A dialog's base units are its font's average character width (of the 52 letters "a" to
// "z" and "A" to "Z" set side by side, rounded to the nearest pixel) and its height. A
// horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
// base height. Every number is converted on its own and rounded to the nearest pixel,
// halves away from zero: a control made from a template gets its x, y, width and height
// so (all buttons of one size in dialog units are of one size in pixels, and the gaps
// between them take the rounding), while a rectangle mapped by MapDialogRect has each of
// its four edges converted.
#pragma once

#include <cstdint>

// The dialog units in one base unit: across and down.
constexpr int DIALOG_UNITS_ACROSS = 4;
constexpr int DIALOG_UNITS_DOWN = 8;

// number * numerator / denominator, rounded to the nearest, halves away from zero; with
// the product in 64 bits. A zero denominator gives -1.
constexpr int MulDivRounded(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = int64_t{number} * numerator;
  bool negative = (product < 0) != (denominator < 0);
  uint64_t magnitude = static_cast<uint64_t>(product < 0 ? -product : product);
  uint64_t divisor = static_cast<uint64_t>(denominator < 0 ? -int64_t{denominator} : denominator);
  auto rounded = static_cast<int64_t>((2 * magnitude + divisor) / (2 * divisor));
  return static_cast<int>(negative ? -rounded : rounded);
}

// One coordinate or length in dialog units to pixels, for a base unit of base pixels that
// holds unitsPerBase dialog units (DIALOG_UNITS_ACROSS for x, DIALOG_UNITS_DOWN for y).
constexpr int DialogUnitsToPixels(int units, int base, int unitsPerBase) {
  return MulDivRounded(units, base, unitsPerBase);
}

// The back way: the fewest dialog units that convert to pixels or more. Where a base unit
// is at least as many pixels as it holds dialog units (every dialog font: 6 x 13 is 1.5
// and 1.625 pixels a unit), no two numbers of dialog units convert to one number of
// pixels, and this gives back exactly the units that pixels were converted from.
constexpr int PixelsToDialogUnits(int pixels, int base, int unitsPerBase) {
  if (base <= 0) return 0;
  int units = static_cast<int>(int64_t{pixels} * unitsPerBase / base);
  while (DialogUnitsToPixels(units, base, unitsPerBase) < pixels) ++units;
  while (DialogUnitsToPixels(units - 1, base, unitsPerBase) >= pixels) --units;
  return units;
}

// The base width of a font from the width in pixels of the 52 letters side by side.
constexpr int DialogBaseWidth(int lettersWidth) { return (lettersWidth / 26 + 1) / 2; }
