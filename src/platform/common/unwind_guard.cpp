// The unwind guard's state and the raising of a held signal (see unwind_guard.h).
#include "platform/common/unwind_guard.h"

namespace unwind_guard {

State& Current() {
  static State state;
  return state;
}

void Enter() { ++Current().entries; }

void Leave() {
  State& state = Current();
  if (--state.entries == 0 && state.pending && state.pendingLevel == state.level) {
    state.pending = false;
    unwind::Raise(state.code);
  }
}

void Hold(int code) {
  State& state = Current();
  if (state.pending) return;
  state.pending = true;
  state.pendingLevel = state.level;
  state.code = code;
}

}  // namespace unwind_guard
