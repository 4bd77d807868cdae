// The X11 front end: each top-level window of the tree becomes a window on the X display,
// painted in the classic look; keys, clicks, the window manager's close and the clipboard
// become the window manager's input.
//
// Drawing is lazy, as in the terminal: a change marks the screen stale, and the next
// present places and paints every shown window into its pixmap, copies it to the window,
// and creates, moves, retitles or removes X windows to match the tree. While a pass runs
// (the busy cursor is up) the screen is brought up to date at most every PAINT_MS, so that
// a meter moving thousands of times a second costs the pass nothing worth measuring.
//
// The connection is close-on-exec, so a command the stub starts inherits nothing of it;
// a display that goes away ends the program at once (the I/O error handler).
#include <errno.h>  // program_invocation_short_name
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/wm/driver.h"
#include "platform/x11/x_canvas.h"
#include "platform/x11/x_keys.h"
#include "platform/x11/x_layout.h"
#include "platform/x11/x_library.h"
#include "platform/x11/x_painter.h"
#include "platform/x11/x_text.h"

namespace {

using namespace x11;

constexpr int PAINT_MS = 40;
// The dialog font: 8 points, at the resolution the desktop sets (Xft.dpi) or 96 dpi.
constexpr double FONT_POINTS = 8.0;
constexpr double DEFAULT_DPI = 96.0;
// The sign in a message box icon, in virtual pixels.
constexpr int MARK_PIXELS = 24;

// One top-level window of the tree on the display.
struct Shown {
  Shown* next = nullptr;  // the list of them, in no order
  HWND hwnd = nullptr;
  Window window = 0;
  Pixmap pixmap = 0;
  int pixmapWidth = 0, pixmapHeight = 0;
  Placement placed;       // as last painted: where its clicks land
  bool enabled = false;   // it takes input (a modal box disables its owner)
  std::string title;
  XIC inputContext = nullptr;  // the input method's context for this window's keys
  bool viewable = false;
};

enum AtomIndex {
  ATOM_PROTOCOLS, ATOM_DELETE_WINDOW, ATOM_NET_WM_NAME, ATOM_UTF8_STRING, ATOM_WINDOW_TYPE,
  ATOM_DIALOG_TYPE, ATOM_NET_WM_PID, ATOM_CLIPBOARD, ATOM_PASTE_PROPERTY, ATOM_INCR,
  ATOM_MOTIF_HINTS, ATOM_COUNT
};
// Their names in that order, one after the other.
constexpr char kAtomNames[] =
    "WM_PROTOCOLS\0WM_DELETE_WINDOW\0_NET_WM_NAME\0UTF8_STRING\0_NET_WM_WINDOW_TYPE\0"
    "_NET_WM_WINDOW_TYPE_DIALOG\0_NET_WM_PID\0CLIPBOARD\0FERROX_PASTE\0INCR\0_MOTIF_WM_HINTS";

struct XState {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Atom atoms[ATOM_COUNT] = {};
  Cursor arrow = 0, watch = 0;
  XIM inputMethod = nullptr;  // dead keys and Compose; null where none opens
  uintptr_t cursorShown = 0;
  // Each record stays where it is while the screen changes: the events refer to it.
  Shown* shown = nullptr;
  HWND focusGiven = nullptr;  // the active window that last got the X input focus
  bool stale = true;
  long long lastPaint = -PAINT_MS;
  int screenWidth = 0, screenHeight = 0;  // X pixels
};

XState state;
Layout layout;

// The display went away (the server ended, the connection broke, a client killed ours):
// nothing can be shown or asked any more, so the program ends here. Xlib would end it
// after this handler anyway; ending it ourselves says why. A program's short name is a
// file name, so the line always fits.
int DisplayLost(Display*) {
  char line[320];
  int length = std::snprintf(line, sizeof line, "%s: the X display has gone away\n",
                             program_invocation_short_name);
  ssize_t ignored = write(2, line, static_cast<size_t>(std::clamp(length, 0, 319)));
  (void)ignored;
  _exit(EXIT_FAILURE);
}

// A write to a connection that another client killed raises SIGPIPE, which would end the
// program before Xlib sees the broken connection and calls DisplayLost. A handler that
// does nothing turns it into a failed write; unlike an ignored signal, a handler does not
// pass on to the command that the stub starts.
void BrokenConnection(int) {}

void CatchBrokenConnection() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = BrokenConnection;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}

// Protocol errors are the window manager's races (a focus given to a window it just
// unmapped); none of them is worth stopping for.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

Shown* FindByWindow(Window window) {
  for (Shown* shown = state.shown; shown; shown = shown->next)
    if (shown->window == window) return shown;
  return nullptr;
}

Shown* FindByHandle(HWND hwnd) {
  for (Shown* shown = state.shown; shown; shown = shown->next)
    if (shown->hwnd == hwnd) return shown;
  return nullptr;
}

// Frees the X resources of a record that is no longer in the list, and the record.
void Release(Shown* shown) {
  if (shown->inputContext) X().XDestroyIC(shown->inputContext);
  if (shown->pixmap) X().XFreePixmap(state.display, shown->pixmap);
  if (shown->window) X().XDestroyWindow(state.display, shown->window);
  if (state.focusGiven == shown->hwnd) state.focusGiven = nullptr;
  delete shown;
}

void Remove(Shown* gone) {
  for (Shown** link = &state.shown; *link; link = &(*link)->next)
    if (*link == gone) {
      *link = gone->next;
      Release(gone);
      return;
    }
}

// --- window properties ----------------------------------------------------------------

void SetTitle(Shown& shown, const std::string& title) {
  Display* d = state.display;
  std::string latin = ToLatin1(title);
  X().XStoreName(d, shown.window, latin.c_str());
  X().XChangeProperty(d, shown.window, state.atoms[ATOM_NET_WM_NAME],
                      state.atoms[ATOM_UTF8_STRING], 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(title.data()),
                      static_cast<int>(title.size()));
  shown.title = title;
}

// A dialog does not change size: the window manager is told the one size it has.
void SetSizeHints(const Shown& shown) {
  XSizeHints hints{};
  hints.flags = PPosition | PSize | PMinSize | PMaxSize;
  hints.x = shown.placed.box.x;
  hints.y = shown.placed.box.y;
  hints.width = hints.min_width = hints.max_width = shown.placed.box.width;
  hints.height = hints.min_height = hints.max_height = shown.placed.box.height;
  X().XSetWMNormalHints(state.display, shown.window, &hints);
}

// A property of one 32-bit value.
void SetProperty(Window window, Atom property, Atom type, long value) {
  X().XChangeProperty(state.display, window, property, type, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&value), 1);
}

void CreateXWindow(Shown& shown, const WmWindowView& frame) {
  Display* d = state.display;
  const Box& b = shown.placed.box;
  XColor face{};
  face.red = face.green = face.blue = static_cast<unsigned short>((FACE & 0xFF) * 0x101);
  face.flags = DoRed | DoGreen | DoBlue;
  unsigned long background = X().XAllocColor(d, X().XDefaultColormap(d, state.screen), &face)
                                 ? face.pixel
                                 : 0;
  Window window = X().XCreateSimpleWindow(d, state.root, b.x, b.y, static_cast<unsigned>(b.width),
                                          static_cast<unsigned>(b.height), 0, 0, background);
  shown.window = window;
  X().XSelectInput(d, window, ExposureMask | KeyPressMask | ButtonPressMask |
                                  ButtonReleaseMask | Button1MotionMask | StructureNotifyMask |
                                  FocusChangeMask);
  if (state.inputMethod)
    shown.inputContext = X().XCreateIC(
        state.inputMethod, XNInputStyle, static_cast<XIMStyle>(XIMPreeditNothing | XIMStatusNothing),
        XNClientWindow, window, XNFocusWindow, window, static_cast<char*>(nullptr));
  X().XSetWMProtocols(d, window, &state.atoms[ATOM_DELETE_WINDOW], 1);
  SetProperty(window, state.atoms[ATOM_WINDOW_TYPE], XA_ATOM,
              static_cast<long>(state.atoms[ATOM_DIALOG_TYPE]));
  SetProperty(window, state.atoms[ATOM_NET_WM_PID], XA_CARDINAL, getpid());
  // As a dialog's frame has it: a title, a border and a close box, moved and closed but not
  // minimised, maximised or resized (the functions and decorations the window manager
  // offers: flags, functions = move | close, decorations = border | title | menu).
  long frameHints[5] = {1 | 2, 4 | 32, 2 | 8 | 16, 0, 0};
  X().XChangeProperty(d, window, state.atoms[ATOM_MOTIF_HINTS], state.atoms[ATOM_MOTIF_HINTS], 32,
                      PropModeReplace, reinterpret_cast<unsigned char*>(frameHints), 5);
  XWMHints wmHints{};
  wmHints.flags = InputHint | StateHint;
  wmHints.input = True;
  wmHints.initial_state = NormalState;
  X().XSetWMHints(d, window, &wmHints);
  char name[] = "sfxstub", className[] = "Ferrox";
  XClassHint classHint{name, className};
  X().XSetClassHint(d, window, &classHint);
  SetSizeHints(shown);
  SetTitle(shown, frame.text);
  if (Shown* owner = FindByHandle(frame.owner)) X().XSetTransientForHint(d, window, owner->window);
  X().XDefineCursor(d, window, state.cursorShown == IDC_WAIT ? state.watch : state.arrow);
  X().XMapRaised(d, window);
}

// --- painting -------------------------------------------------------------------------

void CopyToWindow(const Shown& shown) {
  if (!shown.pixmap) return;
  GC gc = X().XCreateGC(state.display, shown.window, 0, nullptr);
  X().XCopyArea(state.display, shown.pixmap, shown.window, gc, 0, 0,
                static_cast<unsigned>(shown.pixmapWidth), static_cast<unsigned>(shown.pixmapHeight),
                0, 0);
  X().XFreeGC(state.display, gc);
}

void Paint(Shown& shown, const WmWindowView& frame, bool active) {
  Display* d = state.display;
  const Box& b = shown.placed.box;
  if (!shown.pixmap || shown.pixmapWidth != b.width || shown.pixmapHeight != b.height) {
    if (shown.pixmap) X().XFreePixmap(d, shown.pixmap);
    shown.pixmap = X().XCreatePixmap(d, shown.window, static_cast<unsigned>(std::max(1, b.width)),
                                     static_cast<unsigned>(std::max(1, b.height)),
                                     static_cast<unsigned>(X().XDefaultDepth(d, state.screen)));
    shown.pixmapWidth = b.width;
    shown.pixmapHeight = b.height;
  }
  {
    Canvas canvas(d, state.screen, shown.pixmap);
    PaintWindow(canvas, frame, shown.placed, layout, active);
  }
  CopyToWindow(shown);
}

// Brings the display up to date with the tree.
void Update() {
  state.stale = false;
  state.lastPaint = WmClockMs();
  Display* d = state.display;
  HWND active = WmActiveWindow();
  WmWindowView frame;
  // Windows that are gone or hidden go first, so that an owner is never left covered.
  for (Shown** link = &state.shown; *link;) {
    Shown* shown = *link;
    if (WmDescribe(shown->hwnd, &frame) && frame.visible) {
      link = &shown->next;
    } else {
      *link = shown->next;
      Release(shown);
    }
  }

  // Nothing below changes the tree: its own list is read in place.
  for (HWND hwnd : WmTopLevelWindows()) {
    if (!WmDescribe(hwnd, &frame) || !frame.visible) continue;
    Placement placed = PlaceWindow(frame, layout);
    Shown* shown = FindByHandle(hwnd);
    if (!shown) {
      shown = new Shown;
      shown->next = state.shown;
      state.shown = shown;
      shown->hwnd = hwnd;
      shown->placed = placed;
      CreateXWindow(*shown, frame);
    } else {
      Box before = shown->placed.box;
      shown->placed = placed;
      const Box& now = placed.box;
      if (now != before) {
        SetSizeHints(*shown);
        X().XMoveResizeWindow(d, shown->window, now.x, now.y, static_cast<unsigned>(now.width),
                              static_cast<unsigned>(now.height));
      }
      if (frame.text != shown->title) SetTitle(*shown, frame.text);
    }
    shown->enabled = frame.enabled;
    Paint(*shown, frame, hwnd == active && frame.enabled);
  }

  uintptr_t cursor = WmCursor() == IDC_WAIT ? IDC_WAIT : IDC_ARROW;
  if (cursor != state.cursorShown) {
    state.cursorShown = cursor;
    for (Shown* shown = state.shown; shown; shown = shown->next)
      X().XDefineCursor(d, shown->window, cursor == IDC_WAIT ? state.watch : state.arrow);
  }

  // The window that takes the keys gets the X focus once it can be seen.
  if (active != state.focusGiven)
    if (Shown* shown = FindByHandle(active); shown && shown->viewable) {
      X().XRaiseWindow(d, shown->window);
      X().XSetInputFocus(d, shown->window, RevertToParent, CurrentTime);
      state.focusGiven = active;
    }
  X().XFlush(d);
}

// --- input ----------------------------------------------------------------------------

void DeliverText(const char* text, int length) {
  for (int i = 0; i < length; ++i) WmKeyInput(0, text[i], false, false);
}

// Whether the control with the focus is an edit field: pasted text goes nowhere else (on
// a button its letters would be accelerators).
bool EditHasFocus() {
  WmWindowView& view = layout.control;
  for (HWND child : WmChildWindows(WmActiveWindow()))
    if (WmDescribe(child, &view) && view.focused) return view.kind == WmKind::Edit && view.enabled;
  return false;
}

// Asks the clipboard's owner for its text; it arrives as a SelectionNotify.
void RequestPaste(const Shown& shown, Atom target) {
  if (!EditHasFocus()) return;
  Atom clipboard = state.atoms[ATOM_CLIPBOARD];
  if (X().XGetSelectionOwner(state.display, clipboard) == None) return;
  X().XConvertSelection(state.display, clipboard, target, state.atoms[ATOM_PASTE_PROPERTY],
                        shown.window, CurrentTime);
}

// The clipboard's text: its first line, as it would be typed (control characters dropped).
bool ReceivePaste(const XSelectionEvent& event) {
  Shown* shown = FindByWindow(event.requestor);
  if (!shown) return false;
  if (event.property == None) {
    // No UTF-8 text: ask again for Latin-1 text.
    if (event.target == state.atoms[ATOM_UTF8_STRING]) RequestPaste(*shown, XA_STRING);
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (X().XGetWindowProperty(state.display, event.requestor, event.property, 0, 1 << 16, True,
                             AnyPropertyType, &type, &format, &count, &after, &data) != Success)
    return false;
  bool delivered = false;
  if (data && format == 8 && type != state.atoms[ATOM_INCR] && shown->enabled && EditHasFocus()) {
    for (unsigned long i = 0; i < count && data[i] != '\r' && data[i] != '\n'; ++i) {
      unsigned char c = data[i];
      if (c < 0x20 || c == 0x7F) continue;
      // Latin-1 text becomes UTF-8, as typed text is.
      char bytes[4] = {static_cast<char>(c)};
      DeliverText(bytes, type == XA_STRING ? EncodeUtf8(c, bytes) : 1);
      delivered = true;
    }
  }
  if (data) X().XFree(data);
  return delivered;
}

bool DeliverKey(Shown& shown, XKeyEvent& event) {
  TranslatedKey key;
  if (!TranslateKey(&event, shown.inputContext, &key)) return false;
  // A window disabled by a modal box takes no keys.
  if (!shown.enabled) return false;
  if (key.control) {
    if (key.virtualKey == 'V') RequestPaste(shown, state.atoms[ATOM_UTF8_STRING]);
    if (key.virtualKey == 0 || key.virtualKey == 'V') return false;
    WmKeyInput(key.virtualKey, 0, key.alt, key.shift);
    return true;
  }
  if (key.typedLength <= 1) {
    WmKeyInput(key.virtualKey, key.typedLength ? key.typed[0] : 0, key.alt, key.shift);
    return true;
  }
  DeliverText(key.typed, key.typedLength);
  return true;
}

// The left button, pressed, moved or released at a point of the window (the press grabs
// the pointer, so the moves and the release come to the same window wherever they are).
bool DeliverMouse(Shown& shown, WmMouse what, int x, int y, unsigned int state) {
  POINT point = VirtualPoint(shown.hwnd, shown.placed, x, y, layout);
  WmMouseInput(what, point.x, point.y, (state & ShiftMask) != 0);
  return true;
}

// The X input focus went to a window that does not take the keys (the user clicked the
// dialog that a modal box has disabled, and the window manager focused it): the next
// update gives the focus back to the box, as the modal loop keeps it there.
void TakeBackFocus(const Shown& shown) {
  if (shown.hwnd == WmActiveWindow()) return;
  state.focusGiven = nullptr;
  state.stale = true;
}

void ScreenSize(int* width, int* height);

// Handles every event already received. True when one of them was input.
bool HandleEvents() {
  bool delivered = false;
  Display* d = state.display;
  while (X().XPending(d) > 0) {
    XEvent event;
    X().XNextEvent(d, &event);
    // The input method takes the keys of a sequence it composes (a dead key, Compose).
    if (X().XFilterEvent(&event, None)) continue;
    if (event.type == MappingNotify) {
      X().XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    if (event.type == ConfigureNotify && event.xconfigure.window == state.root) {
      if (event.xconfigure.width != state.screenWidth ||
          event.xconfigure.height != state.screenHeight) {
        state.screenWidth = event.xconfigure.width;
        state.screenHeight = event.xconfigure.height;
        int width, height;
        ScreenSize(&width, &height);
        WmResizeInput(width, height);
        delivered = true;
      }
      continue;
    }
    if (event.type == SelectionNotify) {
      delivered |= ReceivePaste(event.xselection);
      continue;
    }
    Shown* shown = FindByWindow(event.xany.window);
    if (!shown) continue;
    switch (event.type) {
      case Expose:
        if (event.xexpose.count == 0) CopyToWindow(*shown);
        break;
      case MapNotify:
        shown->viewable = true;
        state.stale = true;  // the focus can be given now
        state.focusGiven = nullptr;
        break;
      case UnmapNotify:
        shown->viewable = false;
        break;
      case DestroyNotify: {
        // Another client destroyed the window: the user's way to close it, as the system
        // Close. Should the window stay, the next update shows it anew.
        HWND hwnd = shown->hwnd;
        bool enabled = shown->enabled;
        shown->window = 0;
        Remove(shown);
        state.stale = true;
        if (enabled) {
          WmCloseInput(hwnd);
          delivered = true;
        }
        break;
      }
      case FocusIn:
        if (shown->inputContext) X().XSetICFocus(shown->inputContext);
        TakeBackFocus(*shown);
        break;
      case KeyPress:
        delivered |= DeliverKey(*shown, event.xkey);
        break;
      case ButtonPress:
        TakeBackFocus(*shown);
        if (event.xbutton.button == Button1)
          delivered |= DeliverMouse(*shown, WmMouse::Down, event.xbutton.x, event.xbutton.y,
                                    event.xbutton.state);
        break;
      case MotionNotify:
        delivered |= DeliverMouse(*shown, WmMouse::Move, event.xmotion.x, event.xmotion.y,
                                  event.xmotion.state);
        break;
      case ButtonRelease:
        if (event.xbutton.button == Button1)
          delivered |= DeliverMouse(*shown, WmMouse::Up, event.xbutton.x, event.xbutton.y,
                                    event.xbutton.state);
        break;
      case ClientMessage:
        if (event.xclient.message_type == state.atoms[ATOM_PROTOCOLS] &&
            static_cast<Atom>(event.xclient.data.l[0]) == state.atoms[ATOM_DELETE_WINDOW] &&
            shown->enabled) {
          WmCloseInput(shown->hwnd);
          delivered = true;
        }
        break;
      default:
        break;
    }
  }
  return delivered;
}

// --- the driver -----------------------------------------------------------------------

bool Usable() {
  const char* display = std::getenv("DISPLAY");
  return display && *display && LoadXLibrary();
}

double ScreenDpi() {
  if (const char* dpi = X().XGetDefault(state.display, "Xft", "dpi")) {
    double value = std::atof(dpi);
    if (value >= 48 && value <= 480) return value;
  }
  return DEFAULT_DPI;
}

void Stop();

bool Start() {
  if (!LoadXLibrary()) return false;
  state = XState{};
  Display* d = X().XOpenDisplay(nullptr);
  if (!d) return false;
  state.display = d;
  X().XSetIOErrorHandler(DisplayLost);
  X().XSetErrorHandler(IgnoreError);
  CatchBrokenConnection();
  // A command started by the stub gets nothing of the connection.
  int fd = X().XConnectionNumber(d);
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
  state.screen = X().XDefaultScreen(d);
  state.root = X().XRootWindow(d, state.screen);
  state.screenWidth = X().XDisplayWidth(d, state.screen);
  state.screenHeight = X().XDisplayHeight(d, state.screen);
  int pixels = RoundToInt(FONT_POINTS * ScreenDpi() / 72.0);
  if (!layout.fonts.text.Open(d, state.screen, pixels, false)) {
    Stop();
    return false;
  }
  layout.scale.x = layout.fonts.text.averageWidth() / static_cast<double>(WM_CHAR_WIDTH);
  layout.scale.y = layout.fonts.text.height() / static_cast<double>(WM_CHAR_HEIGHT);
  if (!layout.fonts.mark.Open(d, state.screen, layout.scale.Y(MARK_PIXELS), true))
    layout.fonts.mark.Open(d, state.screen, pixels, false);
  char* names[ATOM_COUNT];
  const char* name = kAtomNames;
  for (char*& entry : names) {
    entry = const_cast<char*>(name);
    name += std::strlen(name) + 1;
  }
  X().XInternAtoms(d, names, ATOM_COUNT, False, state.atoms);
  state.arrow = X().XCreateFontCursor(d, XC_left_ptr);
  state.watch = X().XCreateFontCursor(d, XC_watch);
  state.cursorShown = IDC_ARROW;
  X().XSelectInput(d, state.root, StructureNotifyMask);
  state.inputMethod = X().XOpenIM(d, nullptr, nullptr, nullptr);
  return true;
}

void Stop() {
  if (!state.display) return;
  while (Shown* shown = state.shown) {
    state.shown = shown->next;
    Release(shown);
  }
  layout.fonts.text.Close(state.display);
  layout.fonts.mark.Close(state.display);
  if (state.arrow) X().XFreeCursor(state.display, state.arrow);
  if (state.watch) X().XFreeCursor(state.display, state.watch);
  if (state.inputMethod) X().XCloseIM(state.inputMethod);
  X().XCloseDisplay(state.display);
  // With the display closed Xft holds no font any more: fontconfig can let go of all.
  if (X().hasXft) X().FcFini();
  state = XState{};
}

void ScreenSize(int* width, int* height) {
  if (!state.display) {
    *width = WM_DEFAULT_SCREEN_WIDTH;
    *height = WM_DEFAULT_SCREEN_HEIGHT;
    return;
  }
  *width = static_cast<int>(state.screenWidth / layout.scale.x);
  *height = static_cast<int>(state.screenHeight / layout.scale.y);
}

void WindowChanged(HWND hwnd) {
  state.stale = true;
  // A window that has gone leaves the screen at once: the program may go on to start a
  // command or end, and the user should not see a dialog that no longer answers.
  if (!state.display || !hwnd) return;
  WmWindowView view;
  if (Shown* shown = FindByHandle(hwnd); shown && !WmDescribe(hwnd, &view)) {
    Remove(shown);
    X().XFlush(state.display);
  }
}

void Present() {
  if (!state.display || !state.stale) return;
  if (WmCursor() == IDC_WAIT && WmClockMs() - state.lastPaint < PAINT_MS) return;
  Update();
}

void Poll() {
  if (state.display) HandleEvents();
}

bool Wait(DWORD timeoutMs, HWND) {
  if (!state.display) return false;
  long long deadline = timeoutMs == WM_WAIT_FOREVER ? -1 : WmClockMs() + timeoutMs;
  int fd = X().XConnectionNumber(state.display);
  for (;;) {
    if (state.stale) Update();
    if (HandleEvents()) return true;
    if (state.stale) continue;
    long long now = WmClockMs();
    if (deadline >= 0 && now >= deadline) return true;
    pollfd ready{fd, POLLIN, 0};
    int wait = deadline < 0 ? -1 : static_cast<int>(deadline - now);
    if (::poll(&ready, 1, wait) < 0 && errno != EINTR) return false;
  }
}

void IconSize(UINT, int* width, int* height) { IconRoom(layout.scale, width, height); }

// The caption is drawn by the desktop's window manager, outside the window: the window
// manager's own estimate of its width (no captionWidth) stands.
const WmDriver DRIVER = {
    .name = "x11",
    .usable = Usable,
    .start = Start,
    .stop = Stop,
    .screenSize = ScreenSize,
    .windowChanged = WindowChanged,
    .present = Present,
    .poll = Poll,
    .wait = Wait,
    .iconSize = IconSize,
};

}  // namespace

const WmDriver* X11FrontEnd() { return &DRIVER; }
