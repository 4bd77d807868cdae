// No core dump while a program holds a secret, and none of that for the programs it starts.
// The stub and mksfx both take this lock; nothing in it depends on the stub's state.
#pragma once

// The lock itself (platform/kernel.h, where the stub's code finds it): from the moment a
// password may come into memory to the program's end, no core dump.
void HoldSecrets();

namespace posix {

// In a child about to exec a program: the core-file limit as it was before HoldSecrets
// lowered it (the lowered limit would pass on to the program).
void AllowCoreDumpsInChild();

}  // namespace posix
