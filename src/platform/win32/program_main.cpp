// The Windows stub's entry: the command line in UTF-8, WinMain, and the status of the run
// or of the program the run started.
//
// The system starts the program here (the link names SfxStart as the entry), not in the
// C runtime's start-up code, which would bring in about 8 KB that the stub does not use:
// the argument vector, the start-up of floating point and threads' storage, the
// relocation of data imported from DLLs, and the error handlers. What the stub needs of it
// is done below: the C runtime DLL knows the program as a windowed one (so that its own
// reports come as a box, as they did), the static objects are constructed, and std::exit
// runs what atexit registered. The link refuses imported data and pseudo-relocations
// (--disable-auto-import), which only that start-up code could resolve.
#include <cstdlib>
#include <string>

#include "platform/win32/dos_internal.h"
#include "platform/win32/program_wait.h"
#include "platform/win32/win_api.h"
#include "spine/exit_status.h"
#include "startup/startup.h"

extern "C" {
void __set_app_type(int type);  // the C runtime DLL's
void __main();                  // the compiler's runtime: runs the static constructors

// The C runtime DLL's table of functions to run at exit; the start-up code that is left
// out otherwise defines atexit on it.
using OnExit = int (*)();
OnExit _onexit(OnExit function);
int atexit(void (*function)()) { return _onexit(reinterpret_cast<OnExit>(function)) ? 0 : -1; }
}

namespace {

constexpr int GUI_APP = 2;

int Run() {
  std::string line = w32::Utf8(w32::CommandLineArguments());
  int result = WinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL);
  uint32_t status = 0;
  bool started = WaitForStartedProgram(status);
  // A file made with --cleanup needs its files only while its command runs.
  if (started) dos::CleanUpMade();
  if (result == EXIT_STATUS_OF_COMMAND) return started ? static_cast<int>(status) : EXIT_FAILED;
  return result;
}

}  // namespace

extern "C" void SfxStart() {
  // Before anything can load a library: the C runtime's start and the constructors below
  // may, and so does the system as soon as a window is made.
  w32::RestrictLibrarySearch();
  __set_app_type(GUI_APP);
  __main();
  std::exit(Run());
}
