// The typed password on Windows: the console's echo mode. While it is off, Ctrl+C and
// Ctrl+Break put it back before the process ends.
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "cli/password_prompt.h"
#include "cli/password_source.h"

namespace {

HANDLE consoleInput = INVALID_HANDLE_VALUE;
DWORD savedMode = 0;

BOOL WINAPI RestoreEcho(DWORD) {
  SetConsoleMode(consoleInput, savedMode);
  return FALSE;  // the default handler ends the process
}

}  // namespace

bool InputIsTerminal() { return _isatty(0); }

std::string ReadHiddenLine() {
  std::fputs("Password: ", stderr);
  std::fflush(stderr);
  consoleInput = GetStdHandle(STD_INPUT_HANDLE);
  bool hidden = GetConsoleMode(consoleInput, &savedMode);
  if (hidden) {
    SetConsoleCtrlHandler(RestoreEcho, TRUE);
    SetConsoleMode(consoleInput, savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  }
  std::string line = FirstLine(std::cin);
  if (hidden) {
    SetConsoleMode(consoleInput, savedMode);
    SetConsoleCtrlHandler(RestoreEcho, FALSE);
  }
  std::fputc('\n', stderr);  // the Enter was not echoed either
  return line;
}

// Windows writes no core file; a crash report (Windows Error Reporting) is the user's choice
// and made only when the program fails.
void KeepPasswordOutOfCoreDumps() {}
