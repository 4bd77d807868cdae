// Message boxes: an ordinary modal dialog built from a template in memory.
//
// The text is a static control (id 0xFFFF, no prefixes), the buttons follow the MB_ type
// in a row below it, the default button is the first or the one MB_DEFBUTTON2/3 names
// and has the focus. Escape and the system Close answer IDCANCEL where there is a Cancel
// button, IDOK in a box with OK alone, and nothing in a Yes/No box. With a test seam
// installed every box is recorded there, and answerMessageBox may answer it unseen. A box
// is laid out for the screen it opens on, and again, centred again, whenever the screen
// changes size (FitMessageBox).
#include <algorithm>
#include <span>
#include <utility>

#include "platform/wm/wm_internal.h"

using namespace wm;

namespace {

struct ButtonSpec {
  int id;
  const char* text;
};

// The row of buttons of each MB_ type, in order.
std::span<const ButtonSpec> ButtonsOf(UINT style) {
  static constexpr ButtonSpec kOk[] = {{IDOK, "OK"}};
  static constexpr ButtonSpec kOkCancel[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
  static constexpr ButtonSpec kYesNoCancel[] = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
  static constexpr ButtonSpec kYesNo[] = {{IDYES, "&Yes"}, {IDNO, "&No"}};
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return kOkCancel;
    case MB_YESNOCANCEL: return kYesNoCancel;
    case MB_YESNO: return kYesNo;
    default: return kOk;
  }
}

size_t DefaultIndex(UINT style, size_t count) {
  size_t index = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
  return index < count ? index : 0;
}

// Layout in dialog units: a character cell is 4 wide and 8 high (a wide character two).
constexpr int kMaxColumns = 56;  // the longest line of text where the screen has room
constexpr int kMargin = 8;
constexpr int kButtonWidth = 50, kButtonHeight = 14, kButtonGap = 6;
constexpr DWORD kBoxStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// The pixels that the front end needs for the box's caption row.
int CaptionPixels(const std::string& caption, UINT style) {
  const WmDriver* driver = CurrentFrontEnd();
  if (driver && driver->captionWidth) return driver->captionWidth(caption.c_str(), kBoxStyle, style);
  // The caption, a gap and the close box, inside the frame.
  return (WmTextCells(caption) + 4) * WM_CHAR_WIDTH + 2 * WM_FRAME_X;
}

// The room in pixels that the front end's icon for the box takes (0 x 0 for none).
void IconPixels(UINT style, int* width, int* height) {
  *width = *height = 0;
  const WmDriver* driver = CurrentFrontEnd();
  if ((style & MB_ICONMASK) && driver && driver->iconSize) driver->iconSize(style, width, height);
  if (*width <= 0 || *height <= 0) *width = *height = 0;
}

void AddControl(DialogTemplate& box, int x, int y, int cx, int cy, int id, DWORD style,
                const char* className, const char* text) {
  ControlTemplate control;
  control.x = x;
  control.y = y;
  control.cx = cx;
  control.cy = cy;
  control.id = id;
  control.style = WS_CHILD | WS_VISIBLE | style;
  control.className = className;
  control.text = text;
  box.controls.push_back(std::move(control));
}

// The box is as wide as its longest line (up to kMaxColumns), its row of buttons and its
// caption row need, and never wider than the screen: there the text wraps to the screen's
// width and the buttons narrow to share it. An icon that the front end draws in the box
// takes a column of its own at the left, at the margin: the text goes right of it,
// centred on it when it is shorter, and the buttons below both, in the middle of the box.
// Where the box would be taller than the screen, its margins shrink, to half and then to
// none, so that its text shows whole as long as it can. On a screen of character cells a
// push button is one row, and the box is one margin taller than that row, not than the
// button's template height: one blank row above the buttons and one below. The margin
// that the box got goes to *margin where it is asked for.
DialogTemplate BuildBox(const char* text, const char* caption, UINT style,
                        int* margin = nullptr) {
  DialogTemplate box;
  box.style = kBoxStyle;
  box.caption = caption ? caption : "Error";
  // The text first: it is measured where it is kept, and sized when the box is.
  AddControl(box, kMargin, kMargin, 0, 0, MESSAGE_BOX_TEXT_ID, SS_LEFT | SS_NOPREFIX, "STATIC",
             text ? text : "");
  const std::string& body = box.controls.front().text;
  // The widest client area whose window, frame and all, still fits on the screen.
  int widest = std::max(4 + 2 * kMargin,
                        (GetSystemMetrics(SM_CXSCREEN) - 2 * WM_FRAME_X) * 4 / WM_CHAR_WIDTH);
  int longest = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i <= body.size(); ++i)
    if (i == body.size() || body[i] == '\n') {
      longest = std::max(longest, WmTextCells({body.data() + lineStart, i - lineStart}));
      lineStart = i + 1;
    }
  // The icon's room in dialog units, rounded up; its column is the icon and a margin.
  int iconWidth, iconHeight;
  IconPixels(style, &iconWidth, &iconHeight);
  iconWidth = (iconWidth * 4 + WM_CHAR_WIDTH - 1) / WM_CHAR_WIDTH;
  iconHeight = (iconHeight * 8 + WM_CHAR_HEIGHT - 1) / WM_CHAR_HEIGHT;
  const WmDriver* driver = CurrentFrontEnd();
  int buttonHeight = driver && driver->cellScreen ? 8 : kButtonHeight;
  int tallest = (GetSystemMetrics(SM_CYSCREEN) - 2 * WM_FRAME_Y) * 8 / WM_CHAR_HEIGHT;
  int m, iconColumn, columns, lines, bodyHeight;
  for (m = kMargin;; m -= kMargin / 2) {
    iconColumn = iconWidth ? iconWidth + m : 0;
    columns = std::min({longest, kMaxColumns, std::max(1, (widest - iconColumn - 2 * m) / 4)});
    lines = static_cast<int>(WmWrapText(body, columns).size());
    bodyHeight = std::max(lines * 8, iconHeight);
    if (m == 0 || 3 * m + bodyHeight + buttonHeight <= tallest) break;
  }
  if (margin) *margin = m;
  std::span<const ButtonSpec> buttons = ButtonsOf(style);
  int count = static_cast<int>(buttons.size());
  int buttonWidth = kButtonWidth;
  int rowWidth = count * buttonWidth + (count - 1) * kButtonGap;
  if (rowWidth > widest - 2 * m) {
    buttonWidth = std::max(4, (widest - 2 * m - (count - 1) * kButtonGap) / count);
    rowWidth = count * buttonWidth + (count - 1) * kButtonGap;
  }
  // Dialog units of the client area whose window is as wide as the caption row needs.
  int captionWidth =
      ((CaptionPixels(box.caption, style) - 2 * WM_FRAME_X) * 4 + WM_CHAR_WIDTH - 1) /
      WM_CHAR_WIDTH;
  int width = std::min(widest, iconColumn + std::max({columns * 4 + 2 * m, rowWidth + 2 * m,
                                                       captionWidth}));

  box.cx = width;
  box.cy = m + bodyHeight + m + buttonHeight + m;
  ControlTemplate& textControl = box.controls.front();
  textControl.x = m + iconColumn;
  textControl.y = m + (bodyHeight - lines * 8) / 2;
  textControl.cx = width - iconColumn - 2 * m;
  textControl.cy = lines * 8;
  size_t defaultIndex = DefaultIndex(style, buttons.size());
  int x = (width - rowWidth) / 2;
  for (size_t i = 0; i < buttons.size(); ++i)
    AddControl(box, x + static_cast<int>(i) * (buttonWidth + kButtonGap),
               m + bodyHeight + m, buttonWidth, buttonHeight, buttons[i].id,
               WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), "BUTTON",
               buttons[i].text);
  return box;
}

BOOL MessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  UINT style = window->boxStyle;
  std::span<const ButtonSpec> buttons = ButtonsOf(style);
  if (message == WM_INITDIALOG) {
    // Placed as laid out (the icon too) and centred on the screen, the default button
    // focused.
    FitMessageBox(hwnd);
    int id = buttons[DefaultIndex(style, buttons.size())].id;
    SendMessage(hwnd, DM_SETDEFID, static_cast<WPARAM>(id), 0);
    FocusControl(GetDlgItem(hwnd, id));
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  int id = static_cast<int>(wParam);
  for (const ButtonSpec& button : buttons)
    if (button.id == id) {  // one of its buttons
      EndDialog(hwnd, id);
      return TRUE;
    }
  if (id == IDCANCEL && (style & MB_TYPEMASK) == MB_OK) EndDialog(hwnd, IDOK);
  return TRUE;
}

}  // namespace

// The box laid out again for the screen as it is now, from its own caption, text and
// style: the window and each control take their new places, the icon its place at the
// margin, and the box goes to the middle of the screen.
void wm::FitMessageBox(HWND hwnd) {
  Window* window = FindWindowRecord(hwnd);
  Window* text = FindWindowRecord(GetDlgItem(hwnd, MESSAGE_BOX_TEXT_ID));
  if (!window || !window->isMessageBox || !text) return;
  int margin;
  DialogTemplate box =
      BuildBox(text->text.c_str(), window->text.c_str(), window->boxStyle, &margin);
  SetWindowPos(hwnd, nullptr, 0, 0, DialogUnitsToPixelsX(box.cx) + 2 * WM_FRAME_X,
               DialogUnitsToPixelsY(box.cy) + 2 * WM_FRAME_Y, SWP_NOMOVE | SWP_NOACTIVATE);
  for (const ControlTemplate& control : box.controls)
    SetWindowPos(GetDlgItem(hwnd, control.id), nullptr, DialogUnitsToPixelsX(control.x),
                 DialogUnitsToPixelsY(control.y), DialogUnitsToPixelsX(control.cx),
                 DialogUnitsToPixelsY(control.cy), SWP_NOACTIVATE);
  int iconWidth, iconHeight;
  IconPixels(window->boxStyle, &iconWidth, &iconHeight);
  int left = DialogUnitsToPixelsX(margin), top = DialogUnitsToPixelsY(margin);
  if ((window = FindWindowRecord(hwnd)))
    window->icon = iconWidth ? RECT{left, top, left + iconWidth, top + iconHeight} : RECT{};
  CentreOnScreen(hwnd);
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  unwind_guard::EntryScope entry;
  if (PlatformSeam* seam = CurrentSeam()) {
    MessageBoxCall call{owner, text ? text : "", caption ? caption : "Error", style};
    seam->messageBoxes.push_back(call);
    if (seam->answerMessageBox) return seam->answerMessageBox(call);
  }
  DialogTemplate box = BuildBox(text, caption, style);
  return RunModalDialog(box, owner, MessageBoxProc, 0, true, style);
}
