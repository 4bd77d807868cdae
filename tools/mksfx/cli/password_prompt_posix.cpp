// The typed password on POSIX: the stub's own password line and core-dump lock
// (src/platform/posix), so that both programs hide and give back the terminal alike.
#include <unistd.h>

#include "cli/password_prompt.h"
#include "cli/password_source.h"
#include "platform/posix/password_line.h"
#include "platform/posix/secrets.h"

bool InputIsTerminal() { return isatty(STDIN_FILENO); }

std::string ReadHiddenLine() {
  std::string line;
  // A signal that ends mksfx at the prompt goes on, with the echo back, to whatever mksfx
  // had in place for it (the removal of a half-written output file, in
  // host/output_file_posix.cpp) or to its ordinary action.
  posix::ReadPasswordLine(STDIN_FILENO, STDERR_FILENO, "Password: ", &line,
                          posix::PassToEarlierAction);
  return line;
}

void KeepPasswordOutOfCoreDumps() { HoldSecrets(); }
