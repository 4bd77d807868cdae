// The terminal front end's Ctrl-C rule, on a pseudo-terminal: an interrupt while the
// program is busy waits to be taken; the front end then hands it to the dialog while a pass
// runs (the busy mark is up) and ends the program otherwise; and one still waiting when
// the program begins to wait for the user ends the program then, as Ctrl-C during the wait
// would. Besides, which locales say that the terminal takes UTF-8.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides; its character
// set is UTF-8 however it is spelt.
TEST(TerminalLocale, FirstLocaleVariableSetSaysWhetherItIsUtf8) {
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  };
  const std::vector<Case> cases = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "de_DE.Utf-8@euro", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "ja_JP.eucJP", false},
      {nullptr, nullptr, "xx.UTF-16", false},
      {nullptr, nullptr, "uutf8", true},
      {nullptr, nullptr, nullptr, false},
      {"C", nullptr, "C.UTF-8", false},
      {"POSIX", "C.UTF-8", "C.UTF-8", false},
      {"", "C.UTF-8", "C", true},
      {nullptr, "C", "C.UTF-8", false},
      {nullptr, "", "en_GB.UTF-8", true},
  };
  auto set = [](const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  };
  // The test's own locale, put back afterwards.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.all ? c.all : "-") + " " + (c.ctype ? c.ctype : "-") + " " +
                 (c.lang ? c.lang : "-"));
    set("LC_ALL", c.all);
    set("LC_CTYPE", c.ctype);
    set("LANG", c.lang);
    EXPECT_EQ(tty::TerminalTakesUtf8(), c.utf8);
  }
  for (const auto& [name, value] : saved) set(name, value ? value->c_str() : nullptr);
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
