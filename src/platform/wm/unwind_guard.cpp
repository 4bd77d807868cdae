// The unwind guard's state and the raising of a held signal (see unwind_guard.h).
#include "platform/wm/unwind_guard.h"

namespace unwind_guard {

State& Current() {
  static State state;
  return state;
}

void Enter() { ++Current().depth; }

void Leave() {
  State& state = Current();
  --state.depth;
  if (state.pending && state.pendingDepth > state.depth) {
    state.pending = false;
    throw UnwindSignal{state.code};
  }
}

void Abandon() { --Current().depth; }

}  // namespace unwind_guard
