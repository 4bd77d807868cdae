// The front-end driver: what a front end implements to show the window tree and feed it input.
//
// The window manager owns every behaviour of windows and dialogs. A front end (terminal,
// X11, batch) only draws what the tree holds and turns the user's keys and clicks into
// input events; it keeps no state of its own that a dialog could depend on.
//
// Geometry. Every rectangle is in pixels of a virtual screen whose size the driver
// reports (screenSize; 640 x 480 when no driver runs); that size is also the screen's
// metrics (GetSystemMetrics), so a message box is never wider than it. Dialog units come
// from the base units of the dialogs' 8-point font, a character cell of WM_CHAR_WIDTH x
// WM_CHAR_HEIGHT pixels: x px = x du * 6 / 4, y px = y du * 13 / 8, a control's x, y, width
// and height each rounded on its own (platform/common/dialog_units.h). Since no two numbers
// of dialog units convert to one of pixels, a front end with a font of other base units
// finds a control's dialog units again and converts them at its own. A character-cell
// front end maps one cell to 6 x 13 pixels (column = x / 6, row = y / 13) and so shows a
// dialog's text where the template meant it. A dialog's frame is one cell wide on each side: its
// client area starts WM_FRAME_X pixels right of and WM_FRAME_Y below the window's corner
// (the top cell row holds the caption) and the window is 2 cells wider and higher.
//
// Drawing. The front end is told which windows changed (windowChanged) and, before the
// window manager waits or polls, that now is the moment to bring the screen up to date
// (present). It reads the tree through WmTopLevelWindows / WmChildWindows / WmDescribe
// and draws standard controls from their class, style, text and state. A window of a
// registered class (the meter) draws itself with the GDI subset; what its last paint drew
// is in WmWindowView::drawing, and the front end reproduces those text outputs.
//
// Input. From poll or wait the front end delivers events through WmKeyInput, WmMouseInput,
// WmCloseInput and WmResizeInput; they are queued like the real system's input and handled
// by whatever message loop runs next.
//
// Registration. Each front-end library defines one function returning its driver table:
// BatchFrontEnd() in src/platform/batch, TtyFrontEnd() in src/platform/tty, X11FrontEnd()
// in src/platform/x11. The build generates RegisterFrontEnds(), which registers those
// present, and the program entry calls it and then SelectFrontEnd() before WinMain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"
#include "platform/seam.h"
#include "platform/user.h"

// The base units of the dialog font, in pixels.
constexpr int WM_CHAR_WIDTH = 6;
constexpr int WM_CHAR_HEIGHT = 13;
// The virtual screen when no driver says otherwise.
constexpr int WM_DEFAULT_SCREEN_WIDTH = 640;
constexpr int WM_DEFAULT_SCREEN_HEIGHT = 480;
constexpr int WM_FRAME_X = WM_CHAR_WIDTH;
constexpr int WM_FRAME_Y = WM_CHAR_HEIGHT;
// A WS_BORDER edit field shows its text this far in from each side (its edge and margin);
// its caret, scrolling and clicks count characters from there.
constexpr int WM_EDIT_INSET = WM_CHAR_WIDTH;
// A wait without a due timer.
constexpr DWORD WM_WAIT_FOREVER = 0xFFFFFFFF;

// One ExtTextOut as it was drawn (the seam records the same): window-relative pixels.
using WmTextOut = TextOutCall;

// What a window is, for drawing.
enum class WmKind {
  Dialog,      // a dialog or message box frame; text is the caption
  PushButton,  // BS_PUSHBUTTON / BS_DEFPUSHBUTTON
  CheckBox,    // BS_AUTOCHECKBOX
  Edit,
  Static,
  Custom,      // a registered class: draws itself, see drawing
};

struct WmWindowView {
  HWND hwnd = nullptr;
  HWND parent = nullptr;  // the dialog of a control; null for a top-level window
  HWND owner = nullptr;   // the owner of a top-level window (a message box: its owner)
  WmKind kind = WmKind::Custom;
  DWORD style = 0;
  int id = 0;
  std::string text;       // as shown: an ES_PASSWORD edit shows one '*' per character
  // Buttons and statics: the text with its '&' prefixes resolved ("&&" is one '&'), and
  // the index in label of the character to underline, -1 for none (SS_NOPREFIX: none).
  std::string label;
  int underline = -1;
  RECT rect{};            // screen pixels, the whole window
  bool visible = false;   // itself and every ancestor visible
  bool enabled = false;   // itself enabled (a modal loop disables the owner)
  bool focused = false;
  bool isDefault = false; // the default push button of its dialog
  bool checked = false;   // a check box in the checked state
  bool pressed = false;   // a button held down by the mouse or the space bar
  bool isMessageBox = false;
  UINT boxStyle = 0;      // a message box: its MB_ style (the icon to show)
  RECT icon{};            // a message box: where its icon goes (screen pixels), as iconSize
                          // asked; empty where the front end draws none inside the box
  int caret = 0;          // edit: caret position in text
  int selStart = 0, selEnd = 0;  // edit: the selection, [selStart, selEnd)
  int scroll = 0;         // edit: first character shown (ES_AUTOHSCROLL), see WM_EDIT_INSET
  std::vector<WmTextOut> drawing;  // Custom: the text outputs of its last paint
};

struct WmDriver {
  const char* name = nullptr;  // "x11", "tty", "batch": the value of FERROX_UI that selects it
  // Whether this front end can be chosen automatically here: x11 when DISPLAY is set and
  // the X libraries load; tty when standard input and output are terminals and TERM is
  // not "dumb"; batch always. A front end named by FERROX_UI is started without asking.
  bool (*usable)() = nullptr;
  // Starts the front end; false when it cannot, and the next one is tried.
  bool (*start)() = nullptr;
  void (*stop)() = nullptr;
  // The screen in pixels.
  void (*screenSize)(int* width, int* height) = nullptr;
  // A window was created, destroyed, moved, shown or hidden, enabled, changed text or
  // state, or has been painted. The handle may already be gone (WmDescribe false); null
  // means a change of no one window (the cursor). A front end without it has no screen:
  // the window manager paints nothing for it (no WM_PAINT, UpdateWindow does nothing).
  void (*windowChanged)(HWND hwnd) = nullptr;
  // Bring the screen up to date; called before every poll and wait.
  void (*present)() = nullptr;
  // Gather input that is already there, without waiting (the message queue was empty).
  void (*poll)() = nullptr;
  // The program waits for the user in a modal loop: block for up to timeoutMs (or
  // WM_WAIT_FOREVER) until there is input, and deliver it. active is the window that
  // takes the keys (the last active popup). Return false when the user has gone for good
  // (end of input): the loop then acts as if the system Close was chosen.
  bool (*wait)(DWORD timeoutMs, HWND active) = nullptr;
  // How wide (pixels) a top-level window must be for this front end to show its whole
  // caption row: the caption and all that the front end draws in that row beside it (the
  // frame, a message box's icon mark, the busy mark, the close box). style is the window's
  // WS_ style, boxStyle a message box's MB_ style (0 for any other window). The window
  // manager sizes message boxes by it, never wider than the screen. Null: the caption's
  // characters at WM_CHAR_WIDTH each, with the frame and a close box.
  int (*captionWidth)(const char* caption, DWORD style, UINT boxStyle) = nullptr;
  // The size in pixels of the icon that this front end draws inside a message box of MB_
  // style boxStyle (one with an MB_ICON* bit). The window manager keeps that room for it at
  // the box's margin, lays the text and buttons out around it, and says where it is in
  // WmWindowView::icon. Null, or 0 x 0: the front end draws no icon inside the box.
  void (*iconSize)(UINT boxStyle, int* width, int* height) = nullptr;
  // The screen is a grid of character cells, where a push button shows as one row of
  // text: a message box keeps a row's height for its buttons, not the template's.
  bool cellScreen = false;
};

// --- the tree, for the front end -------------------------------------------------------
// The lists are the window manager's own, read in place: they hold until the tree changes
// (a window is created, destroyed or brought to the front).
const std::vector<HWND>& WmTopLevelWindows();         // bottom to top: the last is in front
const std::vector<HWND>& WmChildWindows(HWND parent);  // in creation (tab) order
bool WmDescribe(HWND hwnd, WmWindowView* view);  // false when hwnd is no window
HWND WmActiveWindow();                           // the window that takes the keys, or null
uintptr_t WmCursor();  // the current cursor id (IDC_ARROW, IDC_WAIT: the busy mark)

// --- input, from the front end ---------------------------------------------------------
// A key press: the virtual key, the character it types (0 for none), and the modifiers.
// A character of several bytes (UTF-8) comes as one key press per byte, in order.
// It goes to the focus window as WM_KEYDOWN (WM_SYSKEYDOWN with Alt); TranslateMessage
// makes the WM_CHAR / WM_SYSCHAR from the character.
void WmKeyInput(int virtualKey, char character, bool alt, bool shift);
// The left mouse button at screen pixels: pressed, moved while held, released. The window
// under the point of the press gets WM_LBUTTONDOWN (a disabled control's parent gets it
// instead; a press on a window disabled by a modal loop is dropped), and then every
// WM_MOUSEMOVE and the WM_LBUTTONUP, wherever the pointer is, in its client coordinates.
// A front end that has no moves sends the release alone.
enum class WmMouse { Down, Move, Up };
void WmMouseInput(WmMouse event, int x, int y, bool shift);
// A press and a release at one point.
void WmClickInput(int x, int y, bool shift);
// The system Close of a top-level window (its close box, or the window manager's close).
void WmCloseInput(HWND topLevel);
// The screen changed size (pixels).
void WmResizeInput(int width, int height);

// --- time, for the front ends' delays and deadlines -------------------------------------
// Milliseconds of the system's clock, which only goes forward (a test's clock is not it).
long long WmClockMs();
// A peek that finds nothing queued asks the front end for input (poll) once this much of
// that clock has passed since it last asked: a key or click waits no longer than this for
// a loop that peeks, as a pass does after every piece.
constexpr long long WM_INPUT_LOOK_MS = 10;

// --- helpers for drawing ---------------------------------------------------------------
// The cells that one character (a UTF-8 sequence, or one byte of none, as
// platform/common/screen_text.h splits text) takes on a character-cell display: 2 for East
// Asian wide characters and emoji, 0 for combining marks and other characters of no width,
// 1 for every other (a control or a stray byte shows as one '?').
int WmCharacterCells(std::string_view character);
// The cells of a whole text: the sum over its characters.
int WmTextCells(std::string_view text);

// Breaks text into lines of at most columns cells (WmTextCells) the way a static control
// wraps: at '\n', else at the last blank that fits, else inside a word that is too long,
// never inside a character.
std::vector<std::string> WmWrapText(const std::string& text, int columns);

// Destroys every window and empties the queue and the timers: a clean start for a test.
void WmReset();

// --- front-end registry ----------------------------------------------------------------
void RegisterFrontEnd(const WmDriver* driver);
void RegisterFrontEnds();  // generated by the build: registers every front end linked in
// Picks and starts the front end: FERROX_UI if set, else the first usable of x11, tty,
// batch; one that cannot start falls back to the next. Returns the driver in use (null
// when none could start: the window manager then runs without a user).
const WmDriver* SelectFrontEnd();
void SetFrontEnd(const WmDriver* driver);  // use this driver (null: none); for tests
const WmDriver* CurrentFrontEnd();
void StopFrontEnd();
