// The unwind: the innermost armed point receives a Throw, everything in between is
// abandoned, and a point that has returned no longer receives anything.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/kernel.h"

namespace {

// Catch arms the point, runs the body and returns 0 if it ends normally, or the code given to
// Throw. Nested calls may share one CATCHBUF, whose depth is back at 0 once they have returned.
TEST(UnwindTest, InnermostPointReceivesAndOuterCarriesOn) {
  CATCHBUF point;
  std::string trail;
  int outer = Catch(point, [&] {
    trail += "outer ";
    int inner = Catch(point, [&] {
      trail += "inner ";
      Throw(point, 1);
      trail += "never ";
    });
    trail += "inner=" + std::to_string(inner) + " ";
  });
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(trail, "outer inner inner=1 ");
  EXPECT_EQ(point.depth, 0);
}

TEST(UnwindTest, AfterTheInnerPointHasReturnedTheOuterOneReceives) {
  CATCHBUF point;
  bool afterInner = false;
  int outer = Catch(point, [&] {
    // This inner Catch ends without a Throw and must disarm itself, or the Throw below would land
    // in a call that has already returned.
    EXPECT_EQ(Catch(point, [] {}), 0);
    afterInner = true;
    Throw(point, 2);
  });
  EXPECT_TRUE(afterInner);
  EXPECT_EQ(outer, 2);
  EXPECT_EQ(point.depth, 0);
}

TEST(UnwindTest, CallsInBetweenAreAbandonedWithTheirCode) {
  CATCHBUF point;
  int depthReached = 0;
  std::function<void(int)> descend = [&](int depth) {
    depthReached = depth;
    // The Throw leaves five nested calls at once, so the failure line after the recursion must not
    // run in any of them.
    if (depth == 5) Throw(point, 2);
    descend(depth + 1);
    ADD_FAILURE() << "returned through an unwind at depth " << depth;
  };
  EXPECT_EQ(Catch(point, [&] { descend(1); }), 2);
  EXPECT_EQ(depthReached, 5);
}

}  // namespace
