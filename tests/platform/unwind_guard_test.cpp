// The unwind guard's counts across jumps: a boundary (Invoke) receives a Throw from its
// procedure and holds it, the entry point the program called raises it at its end, and a
// jump that passes over entry points or boundaries leaves the counts of the level it lands
// in as they were when its point was armed. Counts left behind by a jump would make a later
// entry point keep a held signal forever (its modal loop ends, nobody raises it) or raise
// it in the wrong place.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/unwind_guard.h"

namespace {

using unwind_guard::Entry;
using unwind_guard::Invoke;
using unwind_guard::Pending;

// The guard's counts, as "level/entries" with a "+held" while a signal is held.
std::string Counts() {
  const unwind_guard::State& state = unwind_guard::Current();
  return std::to_string(state.level) + "/" + std::to_string(state.entries) +
         (state.pending ? "+held" : "");
}

// After every case the guard must be at rest, or the next one would inherit its counts.
class UnwindGuardTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Counts(), "0/0"); }
  CATCHBUF point;
};

TEST_F(UnwindGuardTest, BoundaryHoldsTheThrowAndTheEntryPointRaisesIt) {
  std::string trail;
  int code = Catch(point, [&] {
    Entry([&] {
      int answer = Invoke([&]() -> int {
        trail += "procedure ";
        Throw(point, 4);
      });
      trail += "answer=" + std::to_string(answer) + " ";
      trail += Pending() ? "pending " : "not-pending ";
      trail += Counts() + " ";
    });
    trail += "never";
  });
  EXPECT_EQ(code, 4);
  EXPECT_EQ(trail, "procedure answer=0 pending 0/1+held ");
}

TEST_F(UnwindGuardTest, NestedEntryPointsHandTheSignalOnLevelByLevel) {
  // The program calls an entry point, whose procedure calls another, whose procedure
  // throws: the inner entry point raises it to the outer boundary, the outer one to the
  // Catch.
  std::string trail;
  int code = Catch(point, [&] {
    Entry([&] {
      Invoke([&]() -> int {
        Entry([&] {
          Invoke([&]() -> int { Throw(point, 2); });
          trail += "inner-loop-ends " + Counts() + " ";
        });
        trail += "never ";
        return 1;
      });
      trail += "outer-loop-ends " + Counts() + " ";
    });
  });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(trail, "inner-loop-ends 1/1+held outer-loop-ends 0/1+held ");
}

TEST_F(UnwindGuardTest, TheFirstSignalWinsWhileItIsHeld) {
  // While the loop winds down under a held signal, a procedure that throws again (a window
  // destroyed on the way out) does not replace it.
  int code = Catch(point, [&] {
    Entry([&] {
      Invoke([&]() -> int { Throw(point, 1); });
      Invoke([&]() -> int { Throw(point, 2); });
    });
  });
  EXPECT_EQ(code, 1);
}

TEST_F(UnwindGuardTest, CatchInsideAProcedureKeepsTheThrowFromTheBoundary) {
  std::string trail;
  int code = Catch(point, [&] {
    Entry([&] {
      int answer = Invoke([&] {
        CATCHBUF inner;
        trail += "caught=" + std::to_string(Catch(inner, [&] { Throw(inner, 3); })) + " ";
        return 9;
      });
      trail += "answer=" + std::to_string(answer) + " " + Counts();
    });
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(trail, "caught=3 answer=9 0/1");
}

TEST_F(UnwindGuardTest, JumpOverEntryPointsAndBoundariesLeavesNoCountsBehind) {
  // A Throw that no boundary stands between: it passes over two entry points and, inside
  // a procedure, over a boundary's level, straight to a Catch. Afterwards an entry point
  // must still raise what its procedure throws.
  std::string trail;
  int passedOver = Catch(point, [&] {
    Entry([&] {
      Entry([&] { Throw(point, 6); });
    });
  });
  trail += "first=" + std::to_string(passedOver) + " " + Counts() + " ";
  int insideProcedure = Catch(point, [&] {
    Entry([&] {
      Invoke([&] {
        CATCHBUF inner;
        int code = Catch(inner, [&] { Entry([&] { Entry([&] { Throw(inner, 7); }); }); });
        trail += "second=" + std::to_string(code) + " " + Counts() + " ";
        return 0;
      });
    });
  });
  EXPECT_EQ(insideProcedure, 0);
  int raised = Catch(point, [&] {
    Entry([&] { Invoke([&]() -> int { Throw(point, 8); }); });
    trail += "never";
  });
  EXPECT_EQ(raised, 8);
  EXPECT_EQ(trail, "first=6 0/0 second=7 1/0 ");
}

TEST_F(UnwindGuardTest, GuardedCallDirectlyInsideAnotherHandsTheSignalDown) {
  // No entry point between the two boundaries: the signal held by the inner one belongs
  // to the level of the entry point below the outer one, which raises it.
  int code = Catch(point, [&] {
    Entry([&] {
      Invoke([&] { return Invoke([&]() -> int { Throw(point, 5); }); });
      EXPECT_TRUE(Pending());
    });
  });
  EXPECT_EQ(code, 5);
}

TEST(UnwindGuardDeathTest, ThrowWithNoPointArmedEndsTheProgram) {
  // As an exception that nobody catches: the program ends (abort), it does not go on.
  CATCHBUF point;
  EXPECT_DEATH(Throw(point, 1), "");
}

}  // namespace
