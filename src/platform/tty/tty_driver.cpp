// The terminal front end: draws the window tree in a text terminal and feeds it the keys,
// clicks and size changes that the terminal reports.
//
// Drawing is lazy: a change of any window marks the screen stale, and the next present
// paints the whole tree into a fresh grid and sends only the cells that differ from what
// the terminal shows. Input is read without blocking at every poll (so a key during a pass
// reaches the dialog's drain; the message queue says how often) and with blocking in a
// modal loop's wait. An ESC with nothing after it is the Escape key once no further byte
// has come for ESCAPE_DELAY_MS.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/tty/key_decoder.h"
#include "platform/tty/terminal_mode.h"
#include "platform/tty/window_painter.h"
#include "platform/wm/driver.h"

namespace {

constexpr int ESCAPE_DELAY_MS = 40;
constexpr int IN_FD = 0;

struct TtyState {
  // What the terminal shows, its hits and view; a grid of no cells while that is unknown,
  // so that the next screen is drawn whole.
  tty::PaintedScreen shown;
  bool stale = true;
  std::string input;              // bytes read and not yet decoded
  long long pendingSince = 0;     // when the undecoded bytes arrived (ms)
  HWND pressedCloseBox = nullptr; // the window whose close box the left button is down on
  bool lineDrawing = false;       // the terminal takes UTF-8: frames in line drawing
};

TtyState state;

void ScreenSize(int* width, int* height) {
  int columns, rows;
  tty::TerminalSize(&columns, &rows);
  *width = columns * WM_CHAR_WIDTH;
  *height = rows * WM_CHAR_HEIGHT;
}

// Ctrl-C during a pass: a click on the dialog that takes the keys, at the corner of its
// client area, where no control of ours lies; the pass's drain turns it into the question.
void DeliverInterrupt() {
  RECT rect;
  if (!GetWindowRect(WmActiveWindow(), &rect)) return;
  WmClickInput(rect.left + WM_FRAME_X, rect.top + WM_FRAME_Y, false);
}

// Signals that arrived since the last look. True when they produced input.
bool TakeSignals() {
  bool delivered = false;
  if (tty::TakeResize()) {
    state.shown.grid = CellGrid();
    state.stale = true;
    int width, height;
    ScreenSize(&width, &height);
    WmResizeInput(width, height);
    delivered = true;
  }
  if (tty::TakeInterrupt()) {
    // While a pass runs (the busy mark is up) Ctrl-C asks the dialog to stop it. Otherwise
    // the program was only between two looks for input, and Ctrl-C ends it as it does
    // while the program waits.
    if (WmCursor() != IDC_WAIT) tty::EndByInterrupt();
    DeliverInterrupt();
    delivered = true;
  }
  return delivered;
}

// An event as the decoder hands it on; delivered counts them. The window manager only
// queues what it is given, so nothing here comes back to the input being decoded.
void Deliver(const TtyEvent& event, void* delivered) {
  ++*static_cast<int*>(delivered);
  if (event.type == TtyEvent::Type::Key) {
    WmKeyInput(event.virtualKey, event.character, event.alt, event.shift);
    return;
  }
  // The left button: pressed, moved while held, released. A close box acts when the
  // button is released on it; everything else goes to the window manager, whose windows
  // decide. A cell outside every window is its own point of the virtual screen.
  const tty::PaintedScreen& shown = state.shown;
  int column = event.column + shown.grid.originColumn(), row = event.row + shown.grid.originRow();
  POINT pixel{column * WM_CHAR_WIDTH + WM_CHAR_WIDTH / 2, row * WM_CHAR_HEIGHT + WM_CHAR_HEIGHT / 2};
  HWND closeBox = nullptr;
  bool onWindow = tty::ClickTarget(shown.hits, column, row, &pixel, &closeBox);
  switch (event.type) {
    case TtyEvent::Type::Click:
      state.pressedCloseBox = closeBox;
      if (onWindow && !closeBox) WmMouseInput(WmMouse::Down, pixel.x, pixel.y, event.shift);
      break;
    case TtyEvent::Type::Drag:
      if (!state.pressedCloseBox) WmMouseInput(WmMouse::Move, pixel.x, pixel.y, event.shift);
      break;
    default:
      if (state.pressedCloseBox) {
        if (closeBox == state.pressedCloseBox) WmCloseInput(closeBox);
        state.pressedCloseBox = nullptr;
      } else {
        WmMouseInput(WmMouse::Up, pixel.x, pixel.y, event.shift);
      }
      break;
  }
}

// Decodes what has been read; an unfinished sequence older than the escape delay is
// taken as complete. True when some event was delivered.
bool DecodeInput(bool forceEnd) {
  if (state.input.empty()) return false;
  bool atEnd = forceEnd || WmClockMs() - state.pendingSince >= ESCAPE_DELAY_MS;
  int delivered = 0;
  size_t used = DecodeTerminalInput(state.input, atEnd, TtyEventSink{Deliver, &delivered});
  state.input.erase(0, used);
  if (!state.input.empty() && used > 0) state.pendingSince = WmClockMs();
  return delivered > 0;
}

// Reads what the terminal has sent. False at the end of input (the terminal is gone).
bool ReadAvailable() {
  char buffer[256];
  for (;;) {
    pollfd fd{IN_FD, POLLIN, 0};
    int ready = ::poll(&fd, 1, 0);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    if (fd.revents & (POLLERR | POLLNVAL)) return false;
    ssize_t count = read(IN_FD, buffer, sizeof buffer);
    if (count < 0) return errno == EINTR || errno == EAGAIN;
    if (count == 0) return false;
    if (state.input.empty()) state.pendingSince = WmClockMs();
    state.input.append(buffer, static_cast<size_t>(count));
  }
}

bool Usable() { return tty::TerminalUsable(); }

// Each start and stop begins the state anew: nothing of a terminal left is trusted. It is
// made again in place, which takes no second state to move from.
void ForgetTerminal() {
  std::destroy_at(&state);
  std::construct_at(&state);
}

bool Start() {
  ForgetTerminal();
  state.lineDrawing = tty::TerminalTakesUtf8();
  return tty::EnterTerminal();
}

void Stop() {
  tty::LeaveTerminal();
  ForgetTerminal();
}

void WindowChanged(HWND) { state.stale = true; }

void Present() {
  if (!state.stale) return;
  state.stale = false;
  int columns, rows;
  tty::TerminalSize(&columns, &rows);
  tty::PaintedScreen screen = tty::PaintScreen(columns, rows, state.lineDrawing);
  std::string bytes =
      RenderUpdate(&state.shown.grid, screen.grid, screen.cursorColumn, screen.cursorRow);
  tty::WriteTerminal(bytes.data(), bytes.size());
  if (!screen.hits.empty()) tty::SetDialogShown();
  state.shown = std::move(screen);
}

void Poll() {
  TakeSignals();
  ReadAvailable();
  DecodeInput(false);
}

// The modal loop has nothing to do: from here on the user is waited for, and a Ctrl-C
// ends the program, also one that came since the last look at the signals.
bool Wait(DWORD timeoutMs, HWND) {
  tty::SetWaitingForUser(true);
  struct Busy {
    ~Busy() { tty::SetWaitingForUser(false); }
  } busyAgain;
  if (TakeSignals()) return true;
  if (!ReadAvailable()) return false;
  if (DecodeInput(false)) return true;
  long long deadline = timeoutMs == WM_WAIT_FOREVER ? -1 : WmClockMs() + timeoutMs;
  for (;;) {
    long long now = WmClockMs();
    int wait = deadline < 0 ? -1 : static_cast<int>(std::max(0LL, deadline - now));
    if (!state.input.empty()) {
      // An unfinished sequence: give the rest of it a moment to come.
      int rest = static_cast<int>(std::max(0LL, state.pendingSince + ESCAPE_DELAY_MS - now));
      if (wait < 0 || rest < wait) wait = rest;
    }
    pollfd fd{IN_FD, POLLIN, 0};
    int ready = ::poll(&fd, 1, wait);
    if (ready < 0) {
      if (errno != EINTR) return false;
      TakeSignals();
      return true;  // a signal: the loop looks at its queue again
    }
    if (ready > 0) {
      if (fd.revents & (POLLERR | POLLNVAL)) return false;
      if (!ReadAvailable()) return false;
      if (DecodeInput(false)) return true;
      continue;
    }
    if (!state.input.empty() && DecodeInput(true)) return true;
    if (deadline >= 0 && WmClockMs() >= deadline) return true;
  }
}

int CaptionWidth(const char* caption, DWORD style, UINT boxStyle) {
  return tty::CaptionCells(caption ? caption : "", style, boxStyle) * WM_CHAR_WIDTH;
}

// The icon of a message box is a word in its caption row (CaptionWidth counts it): the box
// keeps no room for one (iconSize).
const WmDriver DRIVER = {
    .name = "tty",
    .usable = Usable,
    .start = Start,
    .stop = Stop,
    .screenSize = ScreenSize,
    .windowChanged = WindowChanged,
    .present = Present,
    .poll = Poll,
    .wait = Wait,
    .captionWidth = CaptionWidth,
    .cellScreen = true,
};

}  // namespace

const WmDriver* TtyFrontEnd() { return &DRIVER; }
