// The Windows stub's entry: the command line in UTF-8, WinMain, then the wait for the
// command that the stub started.
#include <string>

#include "platform/win32/program_wait.h"
#include "platform/win32/win_api.h"
#include "startup/startup.h"

int main() {
  std::string line = w32::Utf8(w32::CommandLineArguments());
  int result = WinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL);
  uint32_t status = 0;
  if (WaitForStartedProgram(status)) return static_cast<int>(status);
  return result;
}
