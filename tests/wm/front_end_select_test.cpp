// Front-end selection: FERROX_UI first, else the first usable of x11, tty and batch, and
// the next one when a front end cannot start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/wm/driver.h"

namespace {

// The driver callbacks read the two flags and bump the two counters, so a test row sets up a front
// end and later sees what was called on it.
struct Fake {
  bool usable = true;
  bool starts = true;
  int started = 0;
  int stopped = 0;
};
Fake x11, tty, batch;

// Each Fake address makes its own instantiation with its own static driver, so the pointer stays
// valid and the same on repeated calls. The lambdas capture nothing because fake is a template
// argument, which lets them serve as plain function pointers. A refused start leaves started
// unchanged, as && stops before the increment.
template <Fake* fake>
const WmDriver* Driver(const char* name) {
  static const WmDriver driver = {
      .name = name,
      .usable = [] { return fake->usable; },
      .start = [] { return fake->starts && ++fake->started; },
      .stop = [] { ++fake->stopped; },
  };
  return &driver;
}

struct Case {
  const char* name;
  const char* wanted;  // FERROX_UI, or null for unset
  bool x11Usable, x11Starts, ttyUsable, ttyStarts;
  const char* chosen;
};

TEST(FrontEndSelect, ChoosesByVariableThenByWhatWorksHere) {
  // Registered in the reverse of the preferred order, so the first row's x11 cannot come from
  // taking the earliest registration.
  RegisterFrontEnd(Driver<&batch>("batch"));
  RegisterFrontEnd(Driver<&tty>("tty"));
  RegisterFrontEnd(Driver<&x11>("x11"));
  const Case cases[] = {
      {"a display comes first", nullptr, true, true, true, true, "x11"},
      {"no display: the terminal", nullptr, false, true, true, true, "tty"},
      {"no display, no terminal: batch", nullptr, false, true, false, true, "batch"},
      {"x11 that cannot start falls back to tty", nullptr, true, false, true, true, "tty"},
      {"named batch wins over a display", "batch", true, true, true, true, "batch"},
      {"named tty is tried even without a terminal", "tty", true, true, false, true, "tty"},
      {"named tty that cannot start falls back to batch, not x11", "tty", true, true, true,
       false, "batch"},
      {"named x11 that cannot start falls to the next usable", "x11", true, false, false, true,
       "batch"},
      {"an unknown name is ignored", "curses", false, true, true, true, "tty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning in place also zeroes the counters, and the drivers see it since they point at
    // these globals.
    x11 = {c.x11Usable, c.x11Starts};
    tty = {c.ttyUsable, c.ttyStarts};
    batch = {};
    if (c.wanted) setenv("FERROX_UI", c.wanted, 1);
    else unsetenv("FERROX_UI");
    const WmDriver* chosen = SelectFrontEnd();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(std::string(chosen->name), c.chosen);
    EXPECT_EQ(CurrentFrontEnd(), chosen);
    StopFrontEnd();
    // A front end that failed to start must not be stopped too: in the fourth row x11 refuses, tty
    // runs, and the sum is 0 + 1 + 0.
    EXPECT_EQ(x11.stopped + tty.stopped + batch.stopped, 1);
    EXPECT_EQ(CurrentFrontEnd(), nullptr);
  }
  unsetenv("FERROX_UI");
}

}  // namespace
