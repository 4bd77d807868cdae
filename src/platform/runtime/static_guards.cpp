// The guards of function-local statics for the shipped stubs, which run on one thread.
//
// The compiler brackets the first initialisation of such a static with these calls. The
// runtime's versions lock for threads and throw when an initialisation re-enters itself,
// and with that throw a stub would carry the runtime's exception support. A stub has one
// thread, so the guard's first byte (set once the static is made) is all there is to
// look at; the second marks an initialisation under way, and one that calls itself again
// ends the program, as the runtime's uncaught exception did (abort). The libraries are
// shared with mksfx, which runs on threads: it keeps the runtime's own guards.
#include <cstdint>
#include <cstdlib>

namespace {
constexpr int DONE = 0;      // byte of the guard: the static is made
constexpr int UNDER_WAY = 1;  // byte of the guard: its initialisation is running
}  // namespace

extern "C" {

int __cxa_guard_acquire(uint64_t* guard) {
  auto* bytes = reinterpret_cast<uint8_t*>(guard);
  if (bytes[DONE]) return 0;
  if (bytes[UNDER_WAY]) std::abort();
  bytes[UNDER_WAY] = 1;
  return 1;
}

void __cxa_guard_release(uint64_t* guard) {
  auto* bytes = reinterpret_cast<uint8_t*>(guard);
  bytes[UNDER_WAY] = 0;
  bytes[DONE] = 1;
}

void __cxa_guard_abort(uint64_t* guard) { reinterpret_cast<uint8_t*>(guard)[UNDER_WAY] = 0; }

}  // extern "C"
