// The Linux stub's entry: builds the command-line text and calls WinMain.
#include <string>

#include "platform/wm/driver.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  // The stub sees the command line as one text after the program name, the way the
  // classic system hands it over: arguments joined by blanks, those with blanks quoted.
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    std::string arg = argv[i];
    if (arg.find(' ') != std::string::npos) line += '"' + arg + '"';
    else line += arg;
  }
  // The front end (window system, terminal or none) is chosen before the program runs.
  RegisterFrontEnds();
  SelectFrontEnd();
  int result = WinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL);
  StopFrontEnd();
  return result;
}
