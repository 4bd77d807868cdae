// Passwords from a file or from standard input, and no core dump while one is held.
//
// A password on the command line can be read by every user of the machine in the process
// list for as long as mksfx runs; a file (or a pipe, or the terminal) cannot. While the
// echo is off for a typed password, the signals that end the program put the terminal's
// settings back first.
#include "password_source.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "mksfx_error.h"

namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
termios savedMode{};

void OnEndingSignal(int number) {
  tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  std::signal(number, SIG_DFL);
  raise(number);
}

std::string FirstLine(std::istream& in) {
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string ReadFromTerminal() {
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

}  // namespace

void KeepPasswordOutOfCoreDumps() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  rlimit limit{};
  if (getrlimit(RLIMIT_CORE, &limit) == 0) {
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &limit);
  }
}

std::string ReadPasswordFile(const std::string& name) {
  std::string password;
  if (name == "-") {
    password = isatty(STDIN_FILENO) ? ReadFromTerminal() : FirstLine(std::cin);
  } else {
    std::ifstream in(name, std::ios::binary);
    if (!in) Refuse(name + ": cannot read the password file");
    password = FirstLine(in);
  }
  if (password.empty()) throw MksfxError(EXIT_BAD_USAGE, "mksfx: the password must not be empty");
  return password;
}
