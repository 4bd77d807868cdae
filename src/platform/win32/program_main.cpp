// The Windows stub's entry: the command line in UTF-8, WinMain, and the status of the run
// or of the program the run started.
#include <string>

#include "platform/win32/program_wait.h"
#include "platform/win32/win_api.h"
#include "spine/exit_status.h"
#include "startup/startup.h"

int main() {
  std::string line = w32::Utf8(w32::CommandLineArguments());
  int result = WinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL);
  uint32_t status = 0;
  bool started = WaitForStartedProgram(status);
  if (result == EXIT_STATUS_OF_COMMAND) return started ? static_cast<int>(status) : EXIT_FAILED;
  return result;
}
