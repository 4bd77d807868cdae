// No core dump while the stub holds a secret, and none of that for the programs it starts.
#pragma once

namespace posix {

// In a child about to exec a program: the core-file limit as it was before HoldSecrets
// lowered it (the lowered limit would pass on to the program).
void AllowCoreDumpsInChild();

}  // namespace posix
