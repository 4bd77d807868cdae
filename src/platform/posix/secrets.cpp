// HoldSecrets: no core dump from the moment a password may come into memory.
//
// Two locks, because either alone has a way around it: a process that is not dumpable
// gives no core file to an ordinary core pattern, and a core limit of 0 stops the kernel's
// own dump and the helpers that honour the limit. Being not dumpable also keeps other
// processes of the same user from reading the memory through ptrace or /proc. Neither lock
// is taken back: copies of the secret may still lie in freed memory or in the input
// buffers until the program ends.
#include <sys/prctl.h>
#include <sys/resource.h>

#include "platform/kernel.h"
#include "platform/posix/secrets.h"

namespace {

bool held = false;
rlimit savedCoreLimit{};

}  // namespace

void HoldSecrets() {
  if (held) return;
  held = true;
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  getrlimit(RLIMIT_CORE, &savedCoreLimit);
  rlimit none = savedCoreLimit;
  none.rlim_cur = 0;  // the hard limit stays, so the child may raise the soft one again
  setrlimit(RLIMIT_CORE, &none);
}

namespace posix {

void AllowCoreDumpsInChild() {
  // The dumpable flag is set again by the exec itself; only the limit is inherited.
  if (held) setrlimit(RLIMIT_CORE, &savedCoreLimit);
}

}  // namespace posix
