// The GDI subset: text output recorded with its colours, fonts selected and deleted,
// the screen's resolution, text extents, and the cursor that front ends show.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/wm/driver.h"
#include "support/scripted_user.h"

namespace {

// A two-tone strip like a progress bar: the left part inverted, the text across both.
int splitAt = 30;
// Both text calls use the same centre, and each rectangle clips away the other's part, so letters
// that straddle splitAt line up and only change colour there.
LRESULT StripProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(hwnd, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
  SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  SetTextAlign(hdc, TA_CENTER | TA_TOP);
  RECT left{0, 0, splitAt, client.bottom}, right{splitAt, 0, client.right, client.bottom};
  ExtTextOut(hdc, client.right / 2, 2, ETO_OPAQUE | ETO_CLIPPED, &left, "Text", 4, nullptr);
  // A swap without a temporary: the inner call makes the old background the text colour and
  // returns the old text colour, which the outer call then sets as background.
  SetBkColor(hdc, SetTextColor(hdc, GetBkColor(hdc)));
  ExtTextOut(hdc, client.right / 2, 2, ETO_OPAQUE | ETO_CLIPPED, &right, "Text", 4, nullptr);
  EndPaint(hwnd, &paint);
  return 0;
}

class GdiTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WNDCLASS strip{};
    strip.lpfnWndProc = StripProc;
    strip.lpszClassName = "Strip";
    RegisterClass(&strip);
  }
};

TEST_F(GdiTest, TextOutputIsRecordedForTheSeamAndTheFrontEnd) {
  HWND strip = CreateWindow("Strip", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 20, nullptr,
                            nullptr, nullptr, nullptr);
  splitAt = 30;
  UpdateWindow(strip);
  // StripProc makes two text calls for each WM_PAINT, so 2 means exactly one paint so far.
  ASSERT_EQ(seam.textOuts.size(), 2u);
  // These references point into the seam's list, which the second paint below adds to, so they are
  // read only before it.
  const TextOutCall& first = seam.textOuts[0];
  const TextOutCall& second = seam.textOuts[1];
  EXPECT_EQ(first.hwnd, strip);
  // The popup has no border, so its client area is the full 100 wide and the centre is 100 / 2 =
  // 50.
  EXPECT_EQ(first.x, 50);
  EXPECT_EQ(first.options, ETO_OPAQUE | ETO_CLIPPED);
  EXPECT_EQ(first.align, TA_CENTER | TA_TOP);
  EXPECT_EQ(first.rect.right, 30);
  EXPECT_EQ(first.text, "Text");
  EXPECT_EQ(first.backColour, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(first.textColour, GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT));
  // The exchange turned the colours round for the second part.
  EXPECT_EQ(second.backColour, first.textColour);
  EXPECT_EQ(second.textColour, first.backColour);
  EXPECT_EQ(second.rect.left, 30);

  // The window's picture is that of its last paint only.
  splitAt = 70;
  // UpdateWindow paints only when some part is invalid, so without this the new splitAt would not
  // be drawn.
  InvalidateRect(strip, nullptr, FALSE);
  UpdateWindow(strip);
  WmWindowView view;
  ASSERT_TRUE(WmDescribe(strip, &view));
  ASSERT_EQ(view.drawing.size(), 2u);
  EXPECT_EQ(view.drawing[0].rect.right, 70);
  // The seam's list runs on across paints, 2 + 2 calls, whereas the view above holds just the
  // latest 2.
  EXPECT_EQ(seam.textOuts.size(), 4u);
}

TEST_F(GdiTest, FontsAreSelectedInAndOutAndDeleted) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  LOGFONT description{};
  // 6 points at 96 dots per inch: 96 * 6 / -72 = -8, negative to ask for character height rather
  // than cell height. The multiplication has to come first, since 6 / -72 is 0 in integers.
  description.lfHeight = static_cast<int16_t>(GetDeviceCaps(screen, LOGPIXELSY) * 6 / -72);
  std::strcpy(description.lfFaceName, "Helv");
  HFONT font = CreateFontIndirect(&description);
  ASSERT_TRUE(font);
  // The device context and the font count as one object each.
  EXPECT_EQ(seam.gdiObjects, 2);

  HGDIOBJ previous = SelectObject(screen, font);
  ASSERT_TRUE(previous);
  EXPECT_EQ(GetTextExtent(screen, "X", 1) >> 16, 8u);  // the height of an 8-pixel font
  EXPECT_EQ(SelectObject(screen, nullptr), nullptr);   // nothing to select: a failure
  // The font has to leave the device context before DeleteObject, because a selected object must
  // not be deleted.
  EXPECT_EQ(SelectObject(screen, previous), font);     // the one put out
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(font));
  DeleteDC(screen);
  // Back to 0 also shows that the refused second delete was not counted.
  EXPECT_EQ(seam.gdiObjects, 0);
}

TEST_F(GdiTest, FontsCanBeUnavailable) {
  seam.fontsAvailable = false;
  LOGFONT description{};
  EXPECT_EQ(CreateFontIndirect(&description), nullptr);
  EXPECT_EQ(seam.gdiObjects, 0);
}

TEST_F(GdiTest, ColoursAndAlignmentAnswerTheirPreviousValues) {
  HDC hdc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  // Sets a known colour first, so that the next call has a definite previous value to return.
  SetTextColor(hdc, 0x123456);
  EXPECT_EQ(SetTextColor(hdc, 0x654321), 0x123456u);
  SetBkColor(hdc, 0xABCDEF);
  EXPECT_EQ(GetBkColor(hdc), 0xABCDEFu);
  SetTextAlign(hdc, TA_CENTER);
  EXPECT_EQ(SetTextAlign(hdc, TA_TOP), TA_CENTER);
  DeleteDC(hdc);
}

TEST_F(GdiTest, CursorIsVisibleToFrontEnds) {
  EXPECT_EQ(WmCursor(), IDC_ARROW);
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  EXPECT_EQ(WmCursor(), IDC_WAIT);
  SetCursor(previous);
  EXPECT_EQ(WmCursor(), IDC_ARROW);
}

}  // namespace
