// The unwind guard: keeps an unwind (UnwindSignal) out of a dialog manager's own frames.
//
// A window or dialog procedure may Throw to a Catch of the program that lies below the
// dialog manager's loop. The exception must not pass through the manager's frames: the
// procedure boundary catches it (Invoke), the modal loop running in that entry point sees
// Pending() and ends, and when the entry point the program called returns to the
// program (Leave), the signal is raised again so that the program's Catch receives it.
//
// Entry points nest (a procedure called from DialogBoxIndirect calls MessageBox, whose
// procedure throws): the signal is always held for the innermost entry point, the one
// whose boundary caught it, and raised when that entry point returns; from there it
// travels through the program's own frames to the next boundary or to a Catch.
//
// Nothing here depends on how windows are kept, so an implementation over another
// window system (a Win32 thunk around each procedure) uses the same guard.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/kernel.h"

namespace unwind_guard {

struct State {
  int depth = 0;        // entry points of the dialog manager now running
  bool pending = false; // a signal is held for the entry point at pendingDepth
  int pendingDepth = 0;
  int code = 0;
};
State& Current();

// Marks the start of an entry point that the program called.
void Enter();
// Its end: raises the held signal when it belongs to this entry point.
void Leave();
// Its end by an exception of another kind: only the depth is given back.
void Abandon();

inline bool Pending() { return Current().pending; }

// Calls a procedure; an unwind from it is held and 0 is answered.
template <class Call>
auto Invoke(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const UnwindSignal& signal) {
    State& state = Current();
    if (!state.pending) {  // the first signal wins; later ones are part of its unwinding
      state.pending = true;
      state.pendingDepth = state.depth;
      state.code = signal.code;
    }
    return decltype(call())();
  }
}

// Runs body as one entry point of the dialog manager.
template <class Body>
auto Entry(Body&& body) -> decltype(body()) {
  Enter();
  if constexpr (std::is_void_v<decltype(body())>) {
    try {
      body();
    } catch (...) {
      Abandon();
      throw;
    }
    Leave();
  } else {
    decltype(body()) result{};
    try {
      result = body();
    } catch (...) {
      Abandon();
      throw;
    }
    Leave();
    return result;
  }
}

}  // namespace unwind_guard
