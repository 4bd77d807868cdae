// Where mksfx takes a password from besides its command line, and how it keeps it out of
// core dumps.
#pragma once

#include <string>

// No core dump from here to the end: the password is in memory (and was in argv).
void KeepPasswordOutOfCoreDumps();

// The first line of the file name, without its line end; "-" is standard input, read after
// a prompt on standard error without echo when it is a terminal. An empty or unreadable
// password is refused (MksfxError).
std::string ReadPasswordFile(const std::string& name);
