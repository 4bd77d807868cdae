// The terminal front end's Ctrl-C rule, on a pseudo-terminal: an interrupt while the
// program is busy waits to be taken; the front end then hands it to the dialog while a pass
// runs (the busy mark is up) and ends the program otherwise; and one still waiting when
// the program begins to wait for the user ends the program then, as Ctrl-C during the wait
// would.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/tty/terminal_mode.h"
#include "platform/user.h"
#include "platform/wm/driver.h"

const WmDriver* TtyFrontEnd();

namespace {

// Makes a new pseudo-terminal the process's standard input and output.
void UseNewTerminal() {
  int controller = -1, terminal = -1;
  if (openpty(&controller, &terminal, nullptr, nullptr, nullptr) != 0) std::_Exit(3);
  dup2(terminal, 0);
  dup2(terminal, 1);
  setenv("TERM", "xterm", 1);
  if (!tty::EnterTerminal()) std::_Exit(4);
  tty::SetDialogShown();
}

TEST(TerminalModeDeathTest, InterruptWhileBusyIsTakenAsInput) {
  EXPECT_EXIT(
      {
        UseNewTerminal();
        raise(SIGINT);
        std::_Exit(tty::TakeInterrupt() && !tty::TakeInterrupt() ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TerminalModeDeathTest, InterruptLeftPendingEndsTheProgramWhenTheWaitBegins) {
  EXPECT_EXIT(
      {
        UseNewTerminal();
        raise(SIGINT);  // busy: kept for later
        tty::SetWaitingForUser(true);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

TEST(TerminalModeDeathTest, InterruptTakenWhilePassRunsIsForTheDialog) {
  EXPECT_EXIT(
      {
        UseNewTerminal();
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        raise(SIGINT);
        TtyFrontEnd()->poll();
        std::_Exit(tty::TakeInterrupt() ? 5 : 0);  // taken, and the program goes on
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TerminalModeDeathTest, InterruptTakenBetweenLooksForInputEndsTheProgram) {
  EXPECT_EXIT(
      {
        UseNewTerminal();
        raise(SIGINT);  // the busy mark is not up: the dialog was only being drawn
        TtyFrontEnd()->poll();
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
