// Reading a password line: from a terminal with a prompt and without echo, from anything
// else silently.
//
// While the echo is off, the signals that end the program (Ctrl-C, Ctrl-\, a closed
// terminal, a kill) put the terminal's settings back before they take their ordinary
// course, and Ctrl-Z puts them back before the program stops and turns the echo off again
// when it continues; so no way out leaves the user's shell without echo.
#include "platform/batch/password_line.h"

#include <csignal>
#include <iterator>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace batch {
namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

int terminalFd = -1;
termios savedMode{};
termios hiddenMode{};
struct sigaction savedEnding[sizeof ENDING_SIGNALS / sizeof ENDING_SIGNALS[0]];
struct sigaction savedStop{};

// Only tcsetattr, signal and raise here: all of them are safe in a handler.
void OnEndingSignal(int number) {
  tcsetattr(terminalFd, TCSANOW, &savedMode);
  std::signal(number, SIG_DFL);
  raise(number);
}

void OnStop(int) {
  tcsetattr(terminalFd, TCSANOW, &savedMode);
  std::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops here until the program continues
  std::signal(SIGTSTP, OnStop);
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

bool ReadRawLine(FILE* in, std::string* line) {
  line->clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    *line += static_cast<char>(c);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

}  // namespace

bool ReadPasswordLine(FILE* in, FILE* out, const std::string& prompt, std::string* line) {
  int fd = fileno(in);
  if (fd < 0 || !isatty(fd) || tcgetattr(fd, &savedMode) != 0) return ReadRawLine(in, line);

  terminalFd = fd;
  hiddenMode = savedMode;
  hiddenMode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // The handlers are in place before the echo goes off, so no signal finds it half done.
  for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i)
    Install(ENDING_SIGNALS[i], OnEndingSignal, &savedEnding[i]);
  Install(SIGTSTP, OnStop, &savedStop);
  std::fputs(prompt.c_str(), out);
  std::fflush(out);
  tcsetattr(fd, TCSANOW, &hiddenMode);

  bool got = ReadRawLine(in, line);

  tcsetattr(fd, TCSANOW, &savedMode);
  for (size_t i = 0; i < std::size(ENDING_SIGNALS); ++i)
    sigaction(ENDING_SIGNALS[i], &savedEnding[i], nullptr);
  sigaction(SIGTSTP, &savedStop, nullptr);
  // The Enter that ended the line was not echoed either.
  std::fputc('\n', out);
  std::fflush(out);
  return got;
}

}  // namespace batch
