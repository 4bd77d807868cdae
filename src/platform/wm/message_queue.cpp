// The message queue: posted and sent messages, timers, painting order, input from front ends.
//
// PeekMessage answers, in this order: a posted message; then input from the front end
// (keys and clicks, in the order made; the front end is asked at most every INPUT_LOOK_MS);
// then, when there is neither, WM_PAINT for a visible window that needs painting; then
// WM_TIMER for a timer that is due. WM_PAINT stays until the window is painted (BeginPaint
// validates it); a timer is due again one interval after its WM_TIMER was taken.
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "platform/wm/wm_internal.h"

using namespace wm;

namespace {

// Both queues hold a handful of messages at most, so taking one from the front of a vector
// moves next to nothing.
constinit std::vector<MSG> messageQueue;

// Input waits here until a loop takes it. A key's window is the one with the focus at that
// moment (so keys typed ahead follow the focus as earlier keys move it); a click's window
// is found where it was made.
constinit std::vector<MSG> inputQueue;
// The window that the left button went down on: it gets the moves and the release, wherever
// they are, until the release (as if it had captured the mouse). Null while the button is up.
constinit HWND mouseCapture = nullptr;

HWND KeyTarget() {
  HWND active = WmActiveWindow();
  if (!active) return nullptr;
  return focusWindow && TopLevelOf(focusWindow) == active ? focusWindow : active;
}

struct Timer {
  HWND hwnd;
  UINT id;
  UINT interval;
  DWORD due;
};

constinit std::vector<Timer> timers;

// The timer of hwnd with id (a wParam of WM_TIMER: no timer's id is wider than a UINT).
Timer* FindTimer(HWND hwnd, WPARAM id) {
  for (Timer& timer : timers)
    if (timer.hwnd == hwnd && timer.id == id) return &timer;
  return nullptr;
}

// The modifiers that came with the key or click being handled (GetKeyState).
bool keyShift = false;

constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_LBUTTON = 0x0001;
// Key messages carry their modifiers in the high byte of lParam.
constexpr LPARAM INPUT_ALT = LPARAM{1} << 29;
constexpr LPARAM INPUT_SHIFT = LPARAM{1} << 30;

bool Matches(const MSG& msg, HWND hwnd, UINT first, UINT last) {
  if (hwnd && msg.hwnd != hwnd) return false;
  if ((first || last) && (msg.message < first || msg.message > last)) return false;
  return true;
}

// Set by every invalidation; cleared when a walk found no visible window needing paint.
// A window only becomes visible through ShowWindow, which invalidates it, so a clear flag
// means no visible window needs painting and the walk can be left out: the queue is
// polled after every written piece of a pass, where the walk would cost more than the rest.
bool maybeInvalid = true;

// The windows still to look at; keeps its capacity from call to call.
constinit std::vector<HWND> paintWalk;

// The first visible window that needs painting, parents before their children. None while
// nobody would see the paint (PaintSeen): the windows stay invalid until somebody would.
HWND FindInvalid(HWND hwnd) {
  if (!maybeInvalid || !PaintSeen()) return nullptr;
  std::vector<HWND>& pending = paintWalk;
  pending.clear();
  for (auto top = TopLevelOrder().rbegin(); top != TopLevelOrder().rend(); ++top)
    pending.push_back(*top);
  while (!pending.empty()) {
    HWND next = pending.back();
    pending.pop_back();
    Window* window = FindWindowRecord(next);
    if (!window || !(window->style & WS_VISIBLE)) continue;
    if (window->invalid && (!hwnd || hwnd == next)) return next;
    for (auto child = window->children.rbegin(); child != window->children.rend(); ++child)
      pending.push_back(*child);
  }
  // A hidden window that needs painting does not count: it is invalidated again, with all
  // it holds, when it is shown. A walk limited to one window proves nothing of the rest.
  if (!hwnd) maybeInvalid = false;
  return nullptr;
}

// How often a peek that finds nothing queued asks the front end for input (WM_INPUT_LOOK_MS):
// a pass peeks once per piece it writes, thousands of times a second, and a look at the
// terminal or the display each time (a system call) would cost it more than keys that come
// a few milliseconds sooner are worth. Measured by the system's clock, not WmNow: a test's
// clock may stand still while its front end is still to be asked.
constexpr long long INPUT_LOOK_MS = WM_INPUT_LOOK_MS;
bool lookedBefore = false;  // since the front end started
long long lastLook = 0;

bool TimeToLook() {
  long long now = WmClockMs();
  if (lookedBefore && now - lastLook < INPUT_LOOK_MS) return false;
  lookedBefore = true;
  lastLook = now;
  return true;
}

MSG Make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = WmNow();
  return msg;
}

// Appends a message made now to one of the queues.
void Append(std::vector<MSG>& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  queue.push_back(Make(hwnd, message, wParam, lParam));
}

}  // namespace

bool wm::PaintSeen() {
  const WmDriver* driver = CurrentFrontEnd();
  return !driver || driver->windowChanged || CurrentSeam();
}

void wm::MarkInvalid(Window* window) {
  window->invalid = true;
  maybeInvalid = true;
}

DWORD wm::WmNow() {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->clock) return *seam->clock;
  return GetTickCount();
}

long long WmClockMs() {
  // The system's count has 32 bits; each wrap seen since the first call adds the 33rd and up.
  static DWORD last = 0;
  static long long wrapped = 0;
  DWORD now = GetTickCount();
  if (now < last) wrapped += 1LL << 32;
  last = now;
  return wrapped + now;
}

void wm::ForgetAllMessages() {
  messageQueue.clear();
  inputQueue.clear();
  mouseCapture = nullptr;
  timers.clear();
  keyShift = false;
  LookForInputAtOnce();
}

void wm::LookForInputAtOnce() { lookedBefore = false; }

// Drops the records (messages or timers) of one window, keeping the order of the rest.
template <typename Record>
static void DropWindow(std::vector<Record>& records, HWND hwnd) {
  size_t kept = 0;
  for (const Record& record : records)
    if (record.hwnd != hwnd) records[kept++] = record;
  records.erase(records.begin() + static_cast<ptrdiff_t>(kept), records.end());
}

void wm::ForgetWindowMessages(HWND hwnd) {
  DropWindow(messageQueue, hwnd);
  DropWindow(inputQueue, hwnd);
  DropWindow(timers, hwnd);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !FindWindowRecord(hwnd)) return FALSE;
  Append(messageQueue, hwnd, message, wParam, lParam);
  return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  unwind_guard::EntryScope entry;
  Window* window = FindWindowRecord(hwnd);
  return window ? CallProc(window, message, wParam, lParam) : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessage(control, message, wParam, lParam) : 0;
}

// A posted message, else the input that comes next if it matches; input that nobody is
// there to take any more is dropped on the way.
static bool TakeQueued(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
  for (auto it = messageQueue.begin(); it != messageQueue.end(); ++it) {
    if (!Matches(*it, hwnd, first, last)) continue;
    *msg = *it;
    if (remove) messageQueue.erase(it);
    return true;
  }
  while (!inputQueue.empty()) {
    MSG next = inputQueue.front();
    if (!next.hwnd) next.hwnd = KeyTarget();
    if (!next.hwnd || !FindWindowRecord(next.hwnd)) {  // nobody to take it
      inputQueue.erase(inputQueue.begin());
      continue;
    }
    if (!Matches(next, hwnd, first, last)) break;
    *msg = next;
    if (remove) inputQueue.erase(inputQueue.begin());
    keyShift = msg->message >= WM_MOUSEMOVE ? (msg->wParam & MK_SHIFT) != 0
                                            : (msg->lParam & INPUT_SHIFT) != 0;
    return true;
  }
  return false;
}

// Whether either queue holds anything: a pass peeks after every piece it writes, mostly
// at empty queues.
static bool AnyQueued() { return !messageQueue.empty() || !inputQueue.empty(); }

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  bool removing = (remove & PM_REMOVE) != 0;
  if (AnyQueued() && TakeQueued(msg, hwnd, first, last, removing)) return TRUE;
  // Nothing waiting: the front end shows the state so far and hands over its input.
  const WmDriver* driver = CurrentFrontEnd();
  if (driver && driver->present) driver->present();
  if (driver && driver->poll && TimeToLook()) driver->poll();
  if (AnyQueued() && TakeQueued(msg, hwnd, first, last, removing)) return TRUE;

  if (!first || (first <= WM_PAINT && last >= WM_PAINT)) {
    if (HWND invalid = FindInvalid(hwnd)) {
      *msg = Make(invalid, WM_PAINT, 0, 0);
      return TRUE;
    }
  }
  if (!timers.empty() && (!first || (first <= WM_TIMER && last >= WM_TIMER))) {
    DWORD now = WmNow();
    for (Timer& timer : timers) {
      if (hwnd && timer.hwnd != hwnd) continue;
      if (static_cast<int32_t>(now - timer.due) < 0) continue;
      *msg = Make(timer.hwnd, WM_TIMER, timer.id, 0);
      if (removing) timer.due = now + timer.interval;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  // The character the key types travels in bits 16-23 (where the scan code would be).
  char character = static_cast<char>((msg->lParam >> 16) & 0xFF);
  if (!character) return FALSE;
  UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // The character comes before anything queued later: the queue moves up by one for it.
  Append(messageQueue, msg->hwnd, message, static_cast<BYTE>(character), msg->lParam);
  MSG typed = messageQueue.back();
  std::move_backward(messageQueue.begin(), messageQueue.end() - 1, messageQueue.end());
  messageQueue.front() = typed;
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  if (msg->message == WM_TIMER) {
    // A timer killed after its message was taken is not delivered.
    if (!FindTimer(msg->hwnd, msg->wParam)) return 0;
  }
  LRESULT result = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A procedure that did not paint would otherwise get WM_PAINT for ever and keep
    // every loop busy: the window counts as painted all the same.
    if (Window* window = FindWindowRecord(msg->hwnd)) window->invalid = false;
  }
  return result;
}

UINT SetTimer(HWND hwnd, UINT id, UINT milliseconds, void*) {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->timersAvailable && !*seam->timersAvailable) return 0;
  if (hwnd && !FindWindowRecord(hwnd)) return 0;
  if (!hwnd) {
    // A timer without a window gets an id of its own.
    static UINT nextId = 0x7000;
    id = ++nextId;
  }
  DWORD due = WmNow() + milliseconds;
  if (Timer* timer = FindTimer(hwnd, id)) {
    timer->interval = milliseconds;
    timer->due = due;
  } else {
    timers.push_back({hwnd, id, milliseconds, due});
  }
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  Timer* timer = FindTimer(hwnd, id);
  if (!timer) return FALSE;
  timers.erase(timers.begin() + (timer - timers.data()));
  return TRUE;
}

DWORD wm::TimeToNextTimer() {
  DWORD now = WmNow();
  DWORD best = WM_WAIT_FOREVER;
  for (const Timer& timer : timers) {
    int32_t left = static_cast<int32_t>(timer.due - now);
    DWORD wait = left < 0 ? 0 : static_cast<DWORD>(left);
    best = std::min(best, wait);
  }
  return best;
}

bool wm::WaitForUser(HWND active) {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->idle) return seam->idle(active);
  const WmDriver* driver = CurrentFrontEnd();
  if (driver && driver->wait) {
    if (driver->present) driver->present();
    return driver->wait(TimeToNextTimer(), active);
  }
  return false;
}

short GetKeyState(int virtualKey) {
  PlatformSeam* seam = CurrentSeam();
  if (virtualKey == VK_SHIFT) {
    if (seam && seam->shiftState) return *seam->shiftState;
    return keyShift ? static_cast<short>(0x8000) : 0;
  }
  return 0;
}

// --- input from the front end -----------------------------------------------------------

HWND WmActiveWindow() {
  // The frontmost visible, enabled top-level window takes the keys.
  auto& order = TopLevelOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window* window = FindWindowRecord(*it);
    if (window && (window->style & WS_VISIBLE) && !(window->style & WS_DISABLED)) return *it;
  }
  return nullptr;
}

void WmKeyInput(int virtualKey, char character, bool alt, bool shift) {
  if (!character) {
    // Keys that type a character even when the front end did not say which.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
      character = static_cast<char>(shift ? virtualKey : virtualKey - 'A' + 'a');
    else if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == VK_SPACE)
      character = static_cast<char>(virtualKey);
    else if (virtualKey == VK_BACK || virtualKey == VK_RETURN || virtualKey == VK_ESCAPE)
      character = static_cast<char>(virtualKey);
  }
  LPARAM flags = 1 | (alt ? INPUT_ALT : 0) | (shift ? INPUT_SHIFT : 0);
  LPARAM down = flags | (static_cast<LPARAM>(static_cast<BYTE>(character)) << 16);
  Append(inputQueue, nullptr, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(virtualKey),
         down);
  Append(inputQueue, nullptr, WM_KEYUP, static_cast<WPARAM>(virtualKey), flags);
}

namespace {

// The deepest visible window under the point, from the front of the z order; null where
// there is none, or where a modal loop holds the window (the press is lost).
Window* WindowAt(int x, int y) {
  auto& order = TopLevelOrder();
  auto inside = [&](Window* window) {
    RECT rect = ScreenRect(window);
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
  };
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window* window = FindWindowRecord(*it);
    if (!window || !(window->style & WS_VISIBLE) || !inside(window)) continue;
    if (window->style & WS_DISABLED) return nullptr;
    bool deeper = true;
    while (deeper) {
      deeper = false;
      for (auto child = window->children.rbegin(); child != window->children.rend(); ++child) {
        Window* candidate = FindWindowRecord(*child);
        if (candidate && (candidate->style & WS_VISIBLE) && inside(candidate)) {
          if (candidate->style & WS_DISABLED) break;  // its parent takes the click
          window = candidate;
          deeper = true;
          break;
        }
      }
    }
    return window;
  }
  return nullptr;
}

}  // namespace

void WmMouseInput(WmMouse event, int x, int y, bool shift) {
  Window* window = nullptr;
  if (event == WmMouse::Down) {
    window = WindowAt(x, y);
    mouseCapture = window ? window->hwnd : nullptr;
  } else {
    window = FindWindowRecord(mouseCapture);
    if (event == WmMouse::Up) mouseCapture = nullptr;
  }
  if (!window) return;
  POINT origin = ClientOrigin(window);
  LPARAM where = static_cast<LPARAM>(static_cast<WORD>(x - origin.x)) |
                 (static_cast<LPARAM>(static_cast<WORD>(y - origin.y)) << 16);
  WPARAM keys = (shift ? MK_SHIFT : 0) | (event == WmMouse::Up ? 0 : MK_LBUTTON);
  static constexpr UINT MESSAGES[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP};
  Append(inputQueue, window->hwnd, MESSAGES[static_cast<int>(event)], keys, where);
}

void WmClickInput(int x, int y, bool shift) {
  WmMouseInput(WmMouse::Down, x, y, shift);
  WmMouseInput(WmMouse::Up, x, y, shift);
}

void WmCloseInput(HWND topLevel) {
  Window* window = FindWindowRecord(topLevel);
  if (window && !window->parent) PostMessage(topLevel, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void WmResizeInput(int, int) {
  // The driver answers the new size from now on. Every window is placed in the middle of
  // the new screen, as it was placed on the old one, and drawn again; a message box is
  // laid out again first, so that its text wraps for the new width.
  for (HWND hwnd : TopLevelOrder()) {
    if (Window* window = FindWindowRecord(hwnd); window && window->isMessageBox)
      FitMessageBox(hwnd);
    else
      CentreOnScreen(hwnd);
  }
  NotifyDriver(nullptr);
}
