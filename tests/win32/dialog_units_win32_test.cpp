// Dialog units on Windows' own dialog manager (under Wine, or Windows): the base units it
// takes from a dialog's font and the pixels MapDialogRect gives, set beside the conversion
// of platform/common/dialog_units.h that the X front end lays its dialogs out by; and the
// stub's main dialog made by the system from its template, each control found where that
// conversion puts it. At the resolution the system runs at (the tests run at 96 dpi and
// again at 192, set in the prefix's registry, with SFX_EXPECT_DPI=192); the process is
// aware of it, as the stub is by its manifest. Needs a display (Wine under Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/common/dialog_units.h"
#include "support/main_template.h"
#include "win32/converted_template.h"

namespace {

// A dialog template in the 32-bit layout with no controls, in the given font.
std::vector<WORD> EmptyTemplate(int pointSize, const wchar_t* face) {
  std::vector<WORD> words;
  auto dword = [&](DWORD value) {
    words.push_back(LOWORD(value));
    words.push_back(HIWORD(value));
  };
  dword(WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME);
  dword(0);
  words.push_back(0);                              // no items
  for (int i = 0; i < 4; ++i) words.push_back(i < 2 ? 0 : 100);  // x, y, cx, cy
  words.push_back(0);                              // no menu
  words.push_back(0);                              // the dialog class
  words.push_back(0);                              // no caption
  words.push_back(static_cast<WORD>(pointSize));
  for (const wchar_t* c = face; *c; ++c) words.push_back(static_cast<WORD>(*c));
  words.push_back(0);
  return words;
}

INT_PTR CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

struct BaseUnits {
  int width = 0, height = 0;
};

// The dialog's base units as the dialog manager holds them: four and eight dialog units.
BaseUnits MappedBaseUnits(HWND dialog) {
  RECT r{0, 0, DIALOG_UNITS_ACROSS, DIALOG_UNITS_DOWN};
  EXPECT_TRUE(MapDialogRect(dialog, &r));
  return {r.right, r.bottom};
}

// The base units measured from the dialog's font: the 52 letters' width and the height.
BaseUnits MeasuredBaseUnits(HWND dialog) {
  HDC dc = GetDC(dialog);
  HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  SIZE size{};
  GetTextExtentPoint32W(dc, letters, 52, &size);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, before);
  ReleaseDC(dialog, dc);
  return {DialogBaseWidth(size.cx), metrics.tmHeight};
}

class DialogUnitsWin32 : public testing::Test {
 protected:
  static void SetUpTestSuite() { SetProcessDPIAware(); }
  void TearDown() override {
    for (HWND dialog : dialogs_) DestroyWindow(dialog);
  }
  HWND Make(const void* layout) {
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                             static_cast<LPCDLGTEMPLATEW>(layout), nullptr,
                                             QuietProc, 0);
    if (dialog) dialogs_.push_back(dialog);
    return dialog;
  }
  static int Dpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
  }
  std::vector<HWND> dialogs_;
};

// In fonts of several sizes: the base units are the font's average letter width and its
// height, and every edge from far left of the dialog to well past any dialog's size maps
// as the shared conversion maps it.
TEST_F(DialogUnitsWin32, MapDialogRectConvertsEachEdgeAsTheSharedConversion) {
  std::printf("screen resolution: %d dpi\n", Dpi());
  // The run at another resolution says which it set up, lest the setting go unheard.
  if (const char* expected = std::getenv("SFX_EXPECT_DPI")) {
    ASSERT_EQ(Dpi(), std::atoi(expected));
  }
  struct Font {
    int points;
    const wchar_t* face;
  };
  const Font fonts[] = {{8, L"MS Sans Serif"}, {9, L"MS Sans Serif"}, {10, L"MS Sans Serif"},
                        {12, L"Tahoma"},       {14, L"Tahoma"},       {20, L"Tahoma"}};
  for (const Font& font : fonts) {
    SCOPED_TRACE(font.points);
    std::vector<WORD> layout = EmptyTemplate(font.points, font.face);
    HWND dialog = Make(layout.data());
    ASSERT_NE(dialog, nullptr);
    BaseUnits mapped = MappedBaseUnits(dialog), measured = MeasuredBaseUnits(dialog);
    std::printf("%2d points: base units %d x %d\n", font.points, mapped.width, mapped.height);
    EXPECT_EQ(mapped.width, measured.width) << "the average of the 52 letters, rounded";
    EXPECT_EQ(mapped.height, measured.height) << "the font's height";
    for (int units = -40; units <= 600; ++units) {
      RECT r{units, units, units + 1, units + 3};
      ASSERT_TRUE(MapDialogRect(dialog, &r));
      ASSERT_EQ(r.left, DialogUnitsToPixels(units, mapped.width, DIALOG_UNITS_ACROSS)) << units;
      ASSERT_EQ(r.top, DialogUnitsToPixels(units, mapped.height, DIALOG_UNITS_DOWN)) << units;
      ASSERT_EQ(r.right, DialogUnitsToPixels(units + 1, mapped.width, DIALOG_UNITS_ACROSS)) << units;
      ASSERT_EQ(r.bottom, DialogUnitsToPixels(units + 3, mapped.height, DIALOG_UNITS_DOWN)) << units;
    }
  }
}

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The stub's main dialog as the system makes it from the stub's own template, in its own
// font and in larger ones (for more base units: at 96 dpi 9 points give the 7 x 14 of the
// X front end's default font): its client area and every control lie on the pixels that
// the shared conversion gives for the base units the dialog manager took, a control's x,
// y, width and height each converted (not its edges: every button of the column is as high
// as the next, and the gaps between them differ by the rounding). Printed, so that a run
// shows the pixels of each.
TEST_F(DialogUnitsWin32, MainDialogControlsLieWhereTheSharedConversionPutsThem) {
  TemplateDialog main;
  ASSERT_TRUE(LoadMainTemplate(&main));
  WNDCLASSW meter{};
  meter.lpfnWndProc = PlainWindowProc;
  meter.hInstance = GetModuleHandleW(nullptr);
  meter.lpszClassName = L"meter";
  RegisterClassW(&meter);
  for (int points : {0, 9, 10}) {
    SCOPED_TRACE(points);
    std::vector<uint8_t> converted = ConvertedTemplate(main.bytes, points);
    ASSERT_FALSE(converted.empty());
    HWND dialog = Make(converted.data());
    ASSERT_NE(dialog, nullptr);
    BaseUnits base = MappedBaseUnits(dialog);
    std::printf("%d dpi, %s, base units %d x %d\n", Dpi(),
                points ? (std::to_string(points) + " points").c_str() : "the template's font",
                base.width, base.height);
    auto x = [&](int units) { return DialogUnitsToPixels(units, base.width, DIALOG_UNITS_ACROSS); };
    auto y = [&](int units) { return DialogUnitsToPixels(units, base.height, DIALOG_UNITS_DOWN); };
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, x(main.cx));
    EXPECT_EQ(client.bottom, y(main.cy));
    ASSERT_EQ(main.controls.size(), 13u);
    for (const TemplateControl& control : main.controls) {
      SCOPED_TRACE(control.id);
      HWND child = GetDlgItem(dialog, control.id);
      ASSERT_NE(child, nullptr);
      RECT r{};
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      std::printf("  %-6s %3d: %3ld,%3ld %3ld x %3ld\n", control.className.c_str(), control.id,
                  r.left, r.top, r.right - r.left, r.bottom - r.top);
      EXPECT_EQ(r.left, x(control.x));
      EXPECT_EQ(r.top, y(control.y));
      EXPECT_EQ(r.right - r.left, x(control.cx));
      EXPECT_EQ(r.bottom - r.top, y(control.cy));
    }
  }
}

}  // namespace
