// The unwind guard's state and the raising of a held signal (see unwind_guard.h).
#include "platform/common/unwind_guard.h"

namespace unwind_guard {

State& Current() {
  static State state;
  return state;
}

void Enter() { ++Current().entries.back(); }

void Leave() {
  State& state = Current();
  if (--state.entries.back() == 0 && state.pending && state.pendingLevel == state.Level()) {
    state.pending = false;
    throw UnwindSignal{state.code};
  }
}

void Abandon() { --Current().entries.back(); }

}  // namespace unwind_guard
