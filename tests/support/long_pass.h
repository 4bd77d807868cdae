// What the tests of a long pass (the meter, the abort question) share: the archive and a
// place in memory for what the pass writes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/temp_dir.h"

// Makes folder/big.zip with Python's zipfile: a small file, then entries of 2047 MiB and 1 GiB
// of zeros deflated at level 1, so that a pass lasts long enough to be seen and stopped
// while it writes the first of them.
void MakeLongPassArchive(const TempDir& folder);

// A new folder in memory (/dev/shm) where the machine has a tmpfs, so that the gigabytes
// written before an abort do not fill a small disk; empty where there is none. The caller
// removes it.
std::string MakeMemoryScratchFolder(const std::string& prefix);

// Holds a running program stopped for nine tenths of the time (SIGSTOP, then SIGCONT) until
// it is destroyed, when the program runs on at full speed: the pass then lasts ten times as
// long, so that a fast machine does not finish it before the screen shows the meter and the
// test's key or click reaches it. Its timers and its drawing go on in the tenth it runs.
class PassThrottle {
 public:
  explicit PassThrottle(pid_t pid);
  ~PassThrottle();
  PassThrottle(const PassThrottle&) = delete;
  PassThrottle& operator=(const PassThrottle&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};
