// Reading a password line: from a terminal with a prompt and without echo, from anything
// else silently.
//
// While the echo is off, the signals that end the program (Ctrl-C, Ctrl-\, a closed
// terminal, a kill) put the terminal's settings back before they take their course (the
// ending the caller gives), and Ctrl-Z puts them back before the program stops and turns
// the echo off again when it continues; so no way out leaves the user's shell without echo.
#include "platform/posix/password_line.h"

#include <iterator>

#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace posix {
namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

int terminalFd = -1;
termios savedMode{};
termios hiddenMode{};
struct sigaction savedEnding[sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]];
struct sigaction savedStop{};
SignalEnding ending = nullptr;

// Only tcsetattr and the ending here: both are safe in a handler.
void OnEndingSignal(int number) {
  tcsetattr(terminalFd, TCSANOW, &savedMode);
  ending(number);
  tcsetattr(terminalFd, TCSANOW, &hiddenMode);  // an ending that lets the program go on
}

void OnStop(int) {
  tcsetattr(terminalFd, TCSANOW, &savedMode);
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops here until the program continues
  signal(SIGTSTP, OnStop);
  tcsetattr(terminalFd, TCSANOW, &hiddenMode);
}

void Install(int number, void (*handler)(int), struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The read goes on after a stop; SA_NODEFER lets the handler raise its own signal.
  action.sa_flags = SA_RESTART | SA_NODEFER;
  sigaction(number, &action, saved);
}

bool ReadRawLine(int in, std::string* line) {
  line->clear();
  bool any = false;
  for (;;) {
    char c;
    ssize_t got = read(in, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    any = true;
    if (c == '\n') break;
    *line += c;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

}  // namespace

void PassToEarlierAction(int number) {
  for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
    const struct sigaction& earlier = savedEnding[i];
    bool ignored = !(earlier.sa_flags & SA_SIGINFO) && earlier.sa_handler == SIG_IGN;
    if (ENDING_SIGNALS[i] != number || ignored) continue;
    // Not held while its handler here runs (SA_NODEFER): the raised signal reaches the
    // earlier action at once. An earlier handler that returns gets this one back after it.
    struct sigaction ours;
    sigaction(number, &earlier, &ours);
    raise(number);
    sigaction(number, &ours, nullptr);
  }
}

void WriteText(int out, const std::string& text) {
  const char* at = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t put = write(out, at, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    at += put;
    left -= static_cast<size_t>(put);
  }
}

bool ReadPasswordLine(int in, int out, const std::string& prompt, std::string* line,
                      SignalEnding signalEnding) {
  if (!isatty(in) || tcgetattr(in, &savedMode) != 0) return ReadRawLine(in, line);

  terminalFd = in;
  ending = signalEnding;
  hiddenMode = savedMode;
  hiddenMode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // The handlers are in place before the echo goes off, so no signal finds it half done.
  for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i)
    Install(ENDING_SIGNALS[i], OnEndingSignal, &savedEnding[i]);
  Install(SIGTSTP, OnStop, &savedStop);
  WriteText(out, prompt);
  tcsetattr(in, TCSANOW, &hiddenMode);

  bool got = ReadRawLine(in, line);

  tcsetattr(in, TCSANOW, &savedMode);
  for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i)
    sigaction(ENDING_SIGNALS[i], &savedEnding[i], nullptr);
  sigaction(SIGTSTP, &savedStop, nullptr);
  // The Enter that ended the line was not echoed either.
  WriteText(out, "\n");
  return got;
}

}  // namespace posix
