// The Linux stub's entry: builds the command-line text, calls WinMain, and ends with the
// status of the run or of the program the run started.
#include <string>

#include "platform/posix/command_text.h"
#include "platform/posix/own_program.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/win_exec.h"
#include "platform/wm/driver.h"
#include "spine/exit_status.h"
#include "startup/startup.h"

namespace {

const WmDriver* screenGivenBack = nullptr;

// Before a program starts, the front end gives the screen back (the terminal leaves its
// alternate screen and raw mode), so that the program's output shows and its input is its
// own. The windows are about to go in any case.
void GiveScreenBack() {
  screenGivenBack = CurrentFrontEnd();
  StopFrontEnd();
}

// The program could not be started: the front end takes the screen again to say so.
void TakeScreenAgain() {
  const WmDriver* driver = screenGivenBack;
  screenGivenBack = nullptr;
  if (driver && (!driver->start || driver->start())) SetFrontEnd(driver);
}

}  // namespace

int main(int argc, char** argv) {
  // Where /proc is missing, the own file is found from the name the program was started
  // under, relative to the folder current now: first, before anything can change it.
  posix::RememberProgramName(argc > 0 ? argv[0] : nullptr);
  // The stub sees the command line as one text after the program name, the way the
  // classic system hands it over.
  std::string line = posix::CommandLineText(argc, argv);
  // The front end (window system, terminal or none) is chosen before the program runs.
  RegisterFrontEnds();
  SelectFrontEnd();
  posix::SetProgramStartHooks(GiveScreenBack, TakeScreenAgain);
  int result = WinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL);
  StopFrontEnd();
  // Once the windows are gone, the program the run started is waited for: the shell gets
  // the terminal back only when that program is done with it.
  int commandStatus = posix::WaitForStartedPrograms();
  // A file made with --cleanup needs its files only while its command runs.
  if (commandStatus >= 0) posix::CleanUpMade();
  if (result == EXIT_STATUS_OF_COMMAND) result = commandStatus < 0 ? EXIT_FAILED : commandStatus;
  return result;
}
