// What the tests of a long pass (the meter, the abort question) share: the archive and a
// place in memory for what the pass writes.
#pragma once

#include <string>

#include "support/temp_dir.h"

// Makes folder/big.zip with Python's zipfile: a small file, then entries of 2047 MiB and 1 GiB
// of zeros deflated at level 1, so that a pass lasts long enough to be seen and stopped
// while it writes the first of them.
void MakeLongPassArchive(const TempDir& folder);

// A new folder in memory (/dev/shm) where the machine has a tmpfs, so that the gigabytes
// written before an abort do not fill a small disk; empty where there is none. The caller
// removes it.
std::string MakeMemoryScratchFolder(const std::string& prefix);
