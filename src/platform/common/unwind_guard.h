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
#include <vector>

#include "platform/kernel.h"

namespace unwind_guard {

// Calls between the two sides nest: the program calls an entry point, which calls a
// procedure (program code again), which may call entry points, and so on. A level is one
// stretch of the dialog manager between two procedure calls; entries counts the entry
// points running in the current level, and only the outermost of them, the one the
// program called, hands a held signal back.
struct State {
  std::vector<int> entries{0};  // per level: entry points running in it
  bool pending = false;         // a signal is held for the level pendingLevel
  size_t pendingLevel = 0;
  int code = 0;
  size_t Level() const { return entries.size() - 1; }
};
State& Current();

// Marks the start of an entry point.
void Enter();
// Its end: raises the held signal when this entry point is the one the program called.
void Leave();
// Its end by an exception: only the count is given back.
void Abandon();

// True while a signal is held for the code now running: its modal loops must end.
inline bool Pending() {
  const State& state = Current();
  return state.pending && state.pendingLevel == state.Level();
}

// Calls a procedure; an unwind from it is held and a zero value answered.
template <class Call>
auto Invoke(Call&& call) -> decltype(call()) {
  State& state = Current();
  state.entries.push_back(0);
  try {
    auto result = call();
    state.entries.pop_back();
    // A signal held inside that call with no entry point there to raise it (one guarded
    // call directly inside another) now belongs to this level.
    if (state.pending && state.pendingLevel > state.Level()) state.pendingLevel = state.Level();
    return result;
  } catch (const UnwindSignal& signal) {
    state.entries.pop_back();
    if (!state.pending) {  // the first signal wins; later ones are part of its unwinding
      state.pending = true;
      state.pendingLevel = state.Level();
      state.code = signal.code;
    }
    return decltype(call())();
  } catch (...) {
    state.entries.pop_back();
    throw;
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
