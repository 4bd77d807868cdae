// The armed points and Throw: the far side of Catch (kernel.h).
//
// The points are a stack threaded through their frames: innermost is the one armed last
// whose body is still running. A landing disarms the point it lands on and gives the
// unwind guard back the nesting that was current when the point was armed, so that entry
// points and procedure calls passed over by the jump leave no count behind.
#include <cstdlib>

#include "platform/common/unwind_guard.h"
#include "platform/kernel.h"

namespace unwind {

namespace {
Point* innermost = nullptr;
int landedCode = 0;
}  // namespace

void Arm(Point& point) {
  const unwind_guard::State& state = unwind_guard::Current();
  point.outer = innermost;
  point.level = state.level;
  point.entries = state.entries;
  innermost = &point;
}

void Disarm(Point& point) {
  innermost = point.outer;
  unwind_guard::State& state = unwind_guard::Current();
  state.level = point.level;
  state.entries = point.entries;
}

int LandedCode() { return landedCode; }

void Raise(int code) {
  Point* target = innermost;
  // Nobody to receive it: the program ends, as with an exception that nobody catches.
  if (!target) std::abort();
  Disarm(*target);
  landedCode = code;
  std::longjmp(target->jump, 1);
}

}  // namespace unwind

void Throw(CATCHBUF& point, int code) {
  (void)point;  // the innermost armed point receives it, whichever Catch armed it
  unwind::Raise(code);
}
