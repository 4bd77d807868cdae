// The Linux stub's entry: builds the command-line text and calls WinMain.
#include <string>

#include "platform/posix/command_text.h"
#include "platform/wm/driver.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  // The stub sees the command line as one text after the program name, the way the
  // classic system hands it over.
  std::string line = posix::CommandLineText(argc, argv);
  // The front end (window system, terminal or none) is chosen before the program runs.
  RegisterFrontEnds();
  SelectFrontEnd();
  int result = WinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL);
  StopFrontEnd();
  return result;
}
