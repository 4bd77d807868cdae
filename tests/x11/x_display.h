// An X display for end-to-end tests: Xvfb on a free display number (it picks one itself and
// says which through -displayfd), with a classic-looking window manager when icewm is
// installed, driven by xdotool and photographed with xwd. Every wait is bounded, and the
// server goes with the object.
#pragma once

#include <functional>
#include <string>
#include <vector>

class XDisplay {
 public:
  explicit XDisplay(bool windowManager = true);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool started() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"
  bool hasWindowManager() const { return windowManagerPid_ > 0; }

  // Runs a command with DISPLAY set to this display; its output (stdout and stderr).
  std::string Run(const std::string& command, int* status = nullptr);
  // The visible top-level windows of process pid whose title matches the regular
  // expression (xdotool's search), in stacking order.
  std::vector<std::string> Windows(int pid, const std::string& title = ".*");
  // Waits up to seconds for such a window; its id, or "" when none came.
  std::string WaitForWindow(int pid, const std::string& title, int seconds = 20);
  // Waits until no such window is left.
  bool WaitForNoWindow(int pid, const std::string& title, int seconds = 20);
  // Waits until the window of process pid is gone (closed, or hidden).
  bool WaitForGone(int pid, const std::string& window, int seconds = 20);
  // Waits until window has the keyboard focus.
  bool WaitForFocus(const std::string& window, int seconds = 10);
  std::string Title(const std::string& window);
  // The window's position on the screen and its size.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Geometry GeometryOf(const std::string& window);

  void Keys(const std::string& keys);  // xdotool key names, blank-separated ("alt+h Return")
  void Type(const std::string& text);
  void Click(const std::string& window, int x, int y);  // window-relative pixels
  // The left button pressed, the pointer moved with it held, and released.
  void Press(const std::string& window, int x, int y);
  void MoveTo(const std::string& window, int x, int y);
  void Release(const std::string& window, int x, int y);
  // What the window manager's close button does: WM_DELETE_WINDOW to the window.
  void Close(const std::string& window);
  // Starts another X client (ended with the display, or by End); its process id.
  int Spawn(const std::string& command);
  void End(int pid);
  // Makes text the clipboard's content (a helper process owns it until the display ends).
  void SetClipboard(const std::string& text);
  // How many requests for the clipboard's content its owner has answered so far: each
  // answer has reached the server, so input sent after it arrives after the answer.
  int ClipboardAnswers();
  // The screen around window (its frame and caption included) as a PNG file.
  bool Screenshot(const std::string& window, const std::string& png);
  // The pointer's cursor as shown now, after moving the pointer into window at (x, y).
  std::string CursorOver(const std::string& window, int x, int y);
  // How many pixels of the window itself (no frame) have the colour ("#000080").
  int CountPixels(const std::string& window, const std::string& colour);
  // The same within the rectangle of width x height pixels at (x, y) of the window.
  int CountPixels(const std::string& window, const std::string& colour, int x, int y, int width,
                  int height);
  // Ends the server, as a display that goes away.
  void Kill();

 private:
  std::string name_;
  int serverPid_ = 0;
  int windowManagerPid_ = 0;
  std::vector<int> helpers_;
  std::string configDir_;
  std::string clipboardLog_;  // what the clipboard's owner prints
};

// Polls condition until it holds, for at most seconds; whether it came to hold.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 20);

// Where the tests put their screenshots: build/tests/x11-shots.
std::string ScreenshotFolder();
