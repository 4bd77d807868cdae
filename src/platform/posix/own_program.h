// The program's own file where /proc cannot tell it (a chroot or container without /proc):
// found again from the name it was started under, the way the shell found it.
#pragma once

#include <sys/stat.h>

namespace posix {

// The file that a program started under the name argv0 runs from, absolute and with links
// resolved, as the shell (or execvp) found it: a name with a '/' is taken relative to
// startFolder unless it is absolute; a bare name is searched in pathVariable, where an
// empty entry names startFolder and a relative one lies below it. startFolder "": none
// is known. pathVariable null: the C library's default search path, as execvp takes it.
// Into file (PATH_MAX bytes); false when no executable file of that name is there.
bool ProgramFileFromName(const char* argv0, const char* startFolder, const char* pathVariable,
                         char* file);

// Called by the program's entry with argv[0] before anything changes the current folder.
// When /proc/self/exe cannot be read, the own file is found from argv0 there and then,
// and its device and inode are kept.
void RememberProgramName(const char* argv0);

// The file RememberProgramName found, or "" (not called, /proc was there, or nothing
// was found).
const char* RememberedProgramFile();

// Whether info (of a file) is the file RememberProgramName found, by device and inode.
// False when it found none.
bool IsRememberedProgramFile(const struct stat& info);

}  // namespace posix
