// The programs that WinExec starts: the entry's hooks around a start, and the wait for
// them at the end.
//
// A started program shares the terminal with the stub: it stays in the stub's process
// group, so it can read the terminal and take Ctrl-C like any program a shell starts.
// The stub waits for it before it ends, so the shell does not take the terminal back
// while the program still uses it, and passes its status on.
#pragma once

namespace posix {

// Called by WinExec once the program has been found, just before it is started
// (beforeStart: a front end gives the terminal back), and again when the start then
// failed (notStarted: it takes the terminal again to report that). Either may be null.
void SetProgramStartHooks(void (*beforeStart)(), void (*notStarted)());

// Waits for every program that WinExec has started and not yet waited for. The result is
// the status of the one started last as a shell gives it: its exit code, or 128 plus the
// signal that ended it; -1 when none was started. From a program's start to the end of
// this wait, Ctrl-C and Ctrl-\ are the program's: the stub ignores them.
int WaitForStartedPrograms();

}  // namespace posix
