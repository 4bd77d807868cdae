// The typed password on POSIX: termios for the echo, and no core dump while it is held.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "cli/password_prompt.h"
#include "cli/password_source.h"

namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
termios savedMode{};

void OnEndingSignal(int number) {
  tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  std::signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

bool InputIsTerminal() { return isatty(STDIN_FILENO); }

std::string ReadHiddenLine() {
  std::fputs("Password: ", stderr);
  std::fflush(stderr);
  bool hidden = tcgetattr(STDIN_FILENO, &savedMode) == 0;
  if (hidden) {
    for (int number : ENDING_SIGNALS) std::signal(number, OnEndingSignal);
    termios quiet = savedMode;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line = FirstLine(std::cin);
  if (hidden) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    for (int number : ENDING_SIGNALS) std::signal(number, SIG_DFL);
  }
  std::fputc('\n', stderr);  // the Enter was not echoed either
  return line;
}

void KeepPasswordOutOfCoreDumps() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  rlimit limit{};
  if (getrlimit(RLIMIT_CORE, &limit) == 0) {
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &limit);
  }
}
