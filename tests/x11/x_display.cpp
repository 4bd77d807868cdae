// The test display: Xvfb, icewm in its classic theme, xdotool and xwd.
#include "x11/x_display.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

// Twenty of these pauses make a second, which is why the waits below count seconds * 20 turns. The
// time each check takes comes on top.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// Starts command in the background through the shell; its process id (0 on failure).
int StartInBackground(const std::string& command) {
  // The echo reports the process id of the background subshell. Callers start their last command
  // with exec, so the program takes over that subshell and its id, and a later kill reaches the
  // program itself and not a shell around it. They also redirect its output, so that only the
  // number is left to parse.
  CommandResult started = RunCapture("(" + command + ") </dev/null & echo $!");
  return std::atoi(started.output.c_str());
}

// Asks with SIGTERM, polls for about five seconds and only then uses SIGKILL. Signal 0 delivers
// nothing and just tells whether the process still exists. The guard matters because kill takes 0
// and negative numbers as whole groups of processes.
void EndProcess(int pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) Pause();
  if (kill(pid, 0) == 0) kill(pid, SIGKILL);
}

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

// The condition is checked once more after the last pause, so one that comes to hold during that
// pause still counts, and with seconds at 0 it is checked exactly once.
bool WaitUntil(const std::function<bool()>& condition, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (condition()) return true;
    Pause();
  }
  return condition();
}

std::string ScreenshotFolder() {
  std::string folder = std::string(SFX_BUILD_DIR) + "/tests/x11-shots";
  std::filesystem::create_directories(folder);
  return folder;
}

// An early return before name_ is set leaves started() false. A missing window manager does not:
// the display then counts as started, with hasWindowManager() false.
XDisplay::XDisplay(bool windowManager) {
  // mkdtemp writes the folder's real name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/ferrox-x11-XXXXXX";
  if (!mkdtemp(pattern)) return;
  configDir_ = pattern;
  std::string numberFile = configDir_ + "/display";
  serverPid_ = StartInBackground("exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>" +
                                 ShellQuote(numberFile) + " >/dev/null 2>&1");
  for (int i = 0; i < 200 && serverPid_ > 0; ++i) {
    std::string number = ReadFile(numberFile);
    // The number counts only once its newline is there: a read in the middle of the write could
    // otherwise take "1" for "12". "12\n" becomes ":12".
    if (!number.empty() && number.back() == '\n') {
      name_ = Trim(number);
      name_.insert(name_.begin(), ':');
      break;
    }
    Pause();
  }
  if (name_.empty() || !windowManager) return;
  if (RunCommand("command -v icewm >/dev/null 2>&1") != 0) return;
  // The classic theme, no task bar; the test's own configuration, not the user's.
  WriteFile(configDir_ + "/preferences", "ShowTaskBar=0\nDesktopBackgroundColor=\"rgb:00/80/80\"\n");
  WriteFile(configDir_ + "/theme", "Theme=\"win95/default.theme\"\n");
  windowManagerPid_ = StartInBackground("DISPLAY=" + name_ + " ICEWM_PRIVCFG=" +
                                        ShellQuote(configDir_) + " exec icewm >/dev/null 2>&1");
  // The root window gets this property when a window manager has taken charge. After 200 tries the
  // constructor goes on without it.
  for (int i = 0; i < 200; ++i) {
    if (Run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) break;
    Pause();
  }
}

XDisplay::~XDisplay() {
  // Clients go first, then the window manager, then the server they are connected to. The folder
  // goes last, since it holds the configuration and the clipboard owner's log.
  for (int pid : helpers_) EndProcess(pid);
  EndProcess(windowManagerPid_);
  EndProcess(serverPid_);
  if (!configDir_.empty()) RunCommand("rm -rf " + ShellQuote(configDir_));
}

void XDisplay::Kill() {
  EndProcess(serverPid_);
  // With the id at 0 the destructor does not signal a number that the system may have given to
  // another process by then.
  serverPid_ = 0;
}

std::string XDisplay::Run(const std::string& command, int* status) {
  // The shell applies this assignment to the first command of a pipeline only, so in "xwd ... |
  // convert ..." just xwd gets the display.
  CommandResult result = RunCapture("DISPLAY=" + name_ + " " + command);
  if (status) *status = result.status;
  return result.output;
}

std::vector<std::string> XDisplay::Windows(int pid, const std::string& title) {
  std::istringstream lines(Run("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                               " --name " + ShellQuote(title) + " 2>/dev/null"));
  // Only the ids: xdotool's search can meet a window that goes away meanwhile (one of the
  // window manager's), and Xlib's report of that error is no window.
  std::vector<std::string> windows;
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
      windows.push_back(line);
  return windows;
}

std::string XDisplay::WaitForWindow(int pid, const std::string& title, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    std::vector<std::string> windows = Windows(pid, title);
    // The last of the list is the topmost window in stacking order.
    if (!windows.empty()) return windows.back();
    Pause();
  }
  return "";
}

// A window that has not appeared yet counts as gone, so wait for it to come before waiting for it
// to go.
bool XDisplay::WaitForNoWindow(int pid, const std::string& title, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (Windows(pid, title).empty()) return true;
    Pause();
  }
  return false;
}

// Windows lists visible windows only, so a hidden one is missing from it just like a closed one.
bool XDisplay::WaitForGone(int pid, const std::string& window, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    std::vector<std::string> windows = Windows(pid);
    if (std::find(windows.begin(), windows.end(), window) == windows.end()) return true;
    Pause();
  }
  return false;
}

bool XDisplay::WaitForFocus(const std::string& window, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (Trim(Run("xdotool getwindowfocus")) == window) return true;
    Pause();
  }
  return false;
}

std::string XDisplay::Title(const std::string& window) {
  return Trim(Run("xdotool getwindowname " + window));
}

// Reads lines such as "WIDTH=300". Other keys are skipped, and a value that never comes stays 0.
XDisplay::Geometry XDisplay::GeometryOf(const std::string& window) {
  Geometry geometry;
  std::istringstream lines(Run("xdotool getwindowgeometry --shell " + window));
  std::string line;
  while (std::getline(lines, line)) {
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    int value = std::atoi(line.c_str() + equals + 1);
    if (key == "X") geometry.x = value;
    if (key == "Y") geometry.y = value;
    if (key == "WIDTH") geometry.width = value;
    if (key == "HEIGHT") geometry.height = value;
  }
  return geometry;
}

// The keys go to the shell unquoted, so that "alt+h Return" arrives as two arguments.
void XDisplay::Keys(const std::string& keys) { Run("xdotool key --delay 30 " + keys); }

void XDisplay::Type(const std::string& text) {
  // xdotool reads the text in the locale's encoding: UTF-8, whatever the test runs under.
  Run("LC_ALL=C.UTF-8 xdotool type --delay 30 -- " + ShellQuote(text));
}

void XDisplay::Click(const std::string& window, int x, int y) {
  Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
      " click 1");
}

// The button stays down until Release, so a drag is Press, any number of MoveTo, then Release.
void XDisplay::Press(const std::string& window, int x, int y) {
  MoveTo(window, x, y);
  Run("xdotool mousedown 1");
}

void XDisplay::MoveTo(const std::string& window, int x, int y) {
  Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
}

void XDisplay::Release(const std::string& window, int x, int y) {
  MoveTo(window, x, y);
  Run("xdotool mouseup 1");
}

void XDisplay::Close(const std::string& window) {
  Run(ShellQuote(std::string(SFX_BUILD_DIR) + "/tests/x_close_window") + " " + window);
}

int XDisplay::Spawn(const std::string& command) {
  int pid = StartInBackground("DISPLAY=" + name_ + " exec " + command + " >/dev/null 2>&1");
  if (pid > 0) helpers_.push_back(pid);
  return pid;
}

void XDisplay::End(int pid) {
  EndProcess(pid);
  // Forgotten here, so that the destructor does not end the same number a second time.
  std::erase(helpers_, pid);
}

void XDisplay::SetClipboard(const std::string& text) {
  std::string ready = configDir_ + "/clipboard-ready";
  int pid = StartInBackground("DISPLAY=" + name_ + " exec " +
                              ShellQuote(std::string(SFX_BUILD_DIR) + "/tests/x_clipboard_owner") +
                              " " + ShellQuote(text) + " >" + ShellQuote(ready) + " 2>/dev/null");
  if (pid > 0) helpers_.push_back(pid);
  clipboardLog_ = ready;
  // Until the helper has printed this, a paste could still miss the new text.
  WaitUntil([&] { return ReadFile(ready).find("owned") != std::string::npos; });
}

int XDisplay::ClipboardAnswers() {
  std::istringstream lines(clipboardLog_.empty() ? std::string() : ReadFile(clipboardLog_));
  int answers = 0;
  std::string line;
  while (std::getline(lines, line)) answers += line == "answered";
  return answers;
}

bool XDisplay::Screenshot(const std::string& window, const std::string& png) {
  Geometry g = GeometryOf(window);
  // Room for the frame and the caption that the window manager puts round the window.
  int left = std::max(0, g.x - 24), top = std::max(0, g.y - 40);
  // 48 is 24 pixels on either side; 64 is 40 above for the caption and 24 below.
  int width = g.width + 48, height = g.height + 64;
  std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" +
                     std::to_string(left) + "+" + std::to_string(top);
  int status = -1;
  Run("xwd -root -silent | convert xwd:- -crop " + crop + " +repage " + ShellQuote(png), &status);
  return status == 0 && std::filesystem::exists(png);
}

int XDisplay::CountPixels(const std::string& window, const std::string& colour) {
  // A width of 0 means no crop, hence the whole window.
  return CountPixels(window, colour, 0, 0, 0, 0);
}

int XDisplay::CountPixels(const std::string& window, const std::string& colour, int x, int y,
                          int width, int height) {
  std::string crop = width > 0 ? " -crop " + std::to_string(width) + "x" + std::to_string(height) +
                                     "+" + std::to_string(x) + "+" + std::to_string(y) + " +repage"
                               : "";
  // ImageMagick's histogram: one line per colour, "count: (r,g,b) #RRGGBB srgb(...)".
  std::istringstream lines(Run("xwd -id " + window + " -silent | convert xwd:-" + crop +
                               " -format %c histogram:info:-"));
  std::string line;
  // The blanks round the colour make it match the hex column as a whole, so it must be written as
  // the histogram does, in capitals. From "1234: (0,0,128) #000080 ..." atoi takes 1234 and stops
  // at the colon.
  while (std::getline(lines, line))
    if (line.find(" " + colour + " ") != std::string::npos) return std::atoi(line.c_str());
  return 0;
}

// The pointer moves first, because the probe reports whatever cursor the server shows at that
// moment. The result is meant for comparing with another one.
std::string XDisplay::CursorOver(const std::string& window, int x, int y) {
  Run("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
  return Trim(Run(ShellQuote(std::string(SFX_BUILD_DIR) + "/tests/x_cursor_probe")));
}
