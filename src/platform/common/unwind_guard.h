// The unwind guard: keeps an unwind (Throw) out of a dialog manager's own frames.
//
// A window or dialog procedure may Throw to a Catch of the program that lies below the
// dialog manager's loop. The jump must not pass over the manager's frames: the procedure
// boundary is an armed point of its own (Invoke) that receives it and holds it, the modal
// loop running in that entry point sees Pending() and ends, and when the entry point the
// program called returns to the program (Leave), the signal is raised again so that the
// program's Catch receives it.
//
// Entry points nest (a procedure called from DialogBoxIndirect calls MessageBox, whose
// procedure throws): the signal is always held for the innermost entry point, the one
// whose boundary caught it, and raised when that entry point returns; from there it
// travels through the program's own frames to the next boundary or to a Catch.
//
// Nothing here depends on how windows are kept, so an implementation over another
// window system (a Win32 thunk around each procedure) uses the same guard.
#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/kernel.h"

namespace unwind_guard {

// Calls between the two sides nest: the program calls an entry point, which calls a
// procedure (program code again), which may call entry points, and so on. A level is one
// stretch of the dialog manager between two procedure calls; entries counts the entry
// points running in the current level, and only the outermost of them, the one the
// program called, hands a held signal back. The counts of the levels below are kept by
// the boundaries that opened the levels above (in their armed points), so a jump that
// passes over entry points or boundaries finds the counts of the level it lands in.
struct State {
  size_t level = 0;     // procedure calls running
  int entries = 0;      // entry points running in the current level
  bool pending = false;  // a signal is held for the level pendingLevel
  size_t pendingLevel = 0;
  int code = 0;
};
State& Current();

// Marks the start of an entry point.
void Enter();
// Its end: raises the held signal when this entry point is the one the program called.
void Leave();
// A boundary has received code: held, unless a signal is held already (the first one
// wins; later ones are part of its unwinding).
void Hold(int code);

// True while a signal is held for the code now running: its modal loops must end.
inline bool Pending() {
  const State& state = Current();
  return state.pending && state.pendingLevel == state.level;
}

// Calls a procedure; an unwind from it is held and a zero value answered.
template <class Call>
auto Invoke(Call&& call) -> decltype(call()) {
  using Result = decltype(call());
  State& state = Current();
  unwind::Point boundary;
  unwind::Arm(boundary);
  if (UNWIND_SET_POINT(boundary.jump) == 0) {
    ++state.level;
    state.entries = 0;
    Result result = call();
    unwind::Disarm(boundary);  // back in the caller's level
    // A signal held inside that call with no entry point there to raise it (one guarded
    // call directly inside another) now belongs to this level.
    if (state.pending && state.pendingLevel > state.level) state.pendingLevel = state.level;
    return result;
  }
  Hold(unwind::LandedCode());
  return Result();
}

// Runs body as one entry point of the dialog manager.
template <class Body>
auto Entry(Body&& body) -> decltype(body()) {
  Enter();
  if constexpr (std::is_void_v<decltype(body())>) {
    body();
    Leave();
  } else {
    decltype(body()) result = body();
    Leave();
    return result;
  }
}

// The same as a scope: declared first in an entry point, it goes last, after the result is
// made and every other local is gone, and then raises a signal held for this entry point.
// The body stays the function's own, with no closure of its arguments to build at every
// entry point (the window manager's entry points use it).
struct EntryScope {
  EntryScope() { Enter(); }
  ~EntryScope() { Leave(); }
  EntryScope(const EntryScope&) = delete;
  EntryScope& operator=(const EntryScope&) = delete;
};

}  // namespace unwind_guard
