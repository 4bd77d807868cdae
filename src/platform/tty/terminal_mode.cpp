// Raw mode, the alternate screen and mouse reporting, and their restoration on every exit.
#include "platform/tty/terminal_mode.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/private_temp.h"

namespace tty {
namespace {

// Alternate screen, autowrap off, button reporting (presses, releases and moves with a
// button held) in SGR form, screen cleared.
constexpr char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b[?7l\x1b[?1002h\x1b[?1006h\x1b[0m\x1b[H\x1b[2J";
// Everything back: mouse off, attributes off, autowrap on, screen cleared, main screen.
constexpr char LEAVE_SEQUENCE[] =
    "\x1b[?1006l\x1b[?1002l\x1b[0m\x1b[?7h\x1b[H\x1b[2J\x1b[?1049l";

constexpr int IN_FD = 0;
constexpr int OUT_FD = 1;

termios savedMode{};
volatile sig_atomic_t entered = 0;
volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t interruptPending = 0;
volatile sig_atomic_t waitingForUser = 0;
volatile sig_atomic_t dialogShown = 0;
bool handlersInstalled = false;

// The signals after which the terminal must be given back before the program goes.
constexpr int FATAL_SIGNALS[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// Everything here is async-signal-safe: write and tcsetattr only.
void WriteAll(const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t written = write(OUT_FD, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

void Restore() {
  if (entered != 1) return;
  entered = 0;
  WriteAll(LEAVE_SEQUENCE, sizeof LEAVE_SEQUENCE - 1);
  tcsetattr(IN_FD, TCSANOW, &savedMode);
}

bool MakeRaw() {
  termios raw = savedMode;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(IN_FD, TCSANOW, &raw) != 0) return false;
  WriteAll(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1);
  entered = 1;
  return true;
}

void PassOn(int signal) {
  // The ordinary action of the signal, now that the terminal is back.
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void OnFatalSignal(int signal) {
  int saved = errno;
  Restore();
  posix::EndBySignal(signal);
  errno = saved;
}

void OnInterrupt(int signal) {
  if (waitingForUser || !dialogShown || !entered) {
    OnFatalSignal(signal);
    return;
  }
  interruptPending = 1;
}

void OnResize(int) { resizePending = 1; }

void OnStop(int signal) {
  int saved = errno;
  bool wasEntered = entered;
  Restore();
  if (wasEntered) entered = -1;  // to be entered again at SIGCONT
  PassOn(signal);
  errno = saved;
}

void OnContinue(int) {
  int saved = errno;
  std::signal(SIGTSTP, OnStop);
  if (entered == -1) {
    entered = 0;
    if (MakeRaw()) resizePending = 1;
  }
  errno = saved;
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait must see the signal
  sigaction(signal, &action, nullptr);
}

void InstallHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  for (int signal : FATAL_SIGNALS) Install(signal, OnFatalSignal);
  Install(SIGINT, OnInterrupt);
  Install(SIGWINCH, OnResize);
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
  std::atexit(Restore);
}

}  // namespace

bool TerminalUsable() {
  if (!isatty(IN_FD) || !isatty(OUT_FD)) return false;
  const char* term = std::getenv("TERM");
  return term && *term && std::strcmp(term, "dumb") != 0;
}

bool TerminalTakesUtf8() {
  for (const char* name = "LC_ALL\0LC_CTYPE\0LANG\0"; *name; name += std::strlen(name) + 1) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    // The value, in lower case and without its dashes, holds "utf8": matched counts the
    // letters of it found so far in a row.
    int matched = 0;
    for (; *value && matched < 4; ++value) {
      if (*value == '-') continue;
      char c = static_cast<char>(*value | 0x20);
      matched = c == "utf8"[matched] ? matched + 1 : c == 'u';
    }
    return matched == 4;
  }
  return false;
}

bool EnterTerminal() {
  if (entered == 1) return true;
  if (!TerminalUsable()) return false;
  if (tcgetattr(IN_FD, &savedMode) != 0) return false;
  InstallHandlers();
  // The handlers are in place before the mode changes, so no signal finds it half done.
  return MakeRaw();
}

void LeaveTerminal() {
  Restore();
  interruptPending = 0;
  waitingForUser = 0;
  dialogShown = 0;
}

void TerminalSize(int* columns, int* rows) {
  winsize size{};
  if (ioctl(OUT_FD, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    *columns = size.ws_col;
    *rows = size.ws_row;
  } else {
    *columns = 80;
    *rows = 24;
  }
}

void WriteTerminal(const char* bytes, unsigned long length) {
  if (entered == 1) WriteAll(bytes, length);
}

bool TakeResize() {
  bool pending = resizePending;
  resizePending = 0;
  return pending;
}

bool TakeInterrupt() {
  bool pending = interruptPending;
  interruptPending = 0;
  return pending;
}

void SetWaitingForUser(bool waiting) {
  waitingForUser = waiting ? 1 : 0;
  // A Ctrl-C that came in the moment before the wait began, after the last look at the
  // signals, finds the user waiting: it ends the program as it would a moment later.
  // (Left pending, nothing would look at it before the next key.)
  if (waiting && interruptPending) {
    interruptPending = 0;
    OnFatalSignal(SIGINT);
  }
}

void SetDialogShown() { dialogShown = 1; }

void EndByInterrupt() { OnFatalSignal(SIGINT); }

}  // namespace tty
