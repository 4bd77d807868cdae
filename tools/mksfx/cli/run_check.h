// The author's --run, checked against the entries that the file will carry, so that a
// mistake is found here and not on the user's machine.
#pragma once

#include <string>
#include <vector>

#include "pack/archive_writer.h"

// The first word of command as the stub that runs it reads it: as the POSIX shell splits
// a simple command (the Linux stubs), or up to a blank or inside double quotes (the
// Windows stub).
std::string CommandProgram(const std::string& command, bool windowsStub);

// A first word with a separator names a file relative to the target folder: unless it is
// absolute, it must be an entry (a file, "./" and "." components aside), and for a Linux
// stub one with execute bits when it was made on Unix; otherwise the run is refused with
// one line that names the closest entry. A bare first word that is also an entry at the
// top gives a warning (it is looked up on PATH, not in the archive), returned as a line.
// Nothing is checked when command is empty.
std::vector<std::string> CheckRunCommand(const std::string& command, const std::vector<ZipEntry>& entries,
                                         bool windowsStub);
