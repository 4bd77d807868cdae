// Finding programs and running helpers: command-line splitting, PATH search, output capture.
#pragma once

#include <limits.h>

#include <string>
#include <string_view>

namespace posix {

// One entry of a colon-separated list of folders (PATH, XDG_DATA_DIRS). at is where the
// entry begins; folder gets it, and the result is where the next one begins, or null after
// the last. An empty list, a place between two colons and the place after a final colon
// are empty entries.
const char* NextFolder(const char* at, std::string_view& folder);

// folder, a '/' and name into out, which holds PATH_MAX bytes; name alone when folder is
// empty. False when it does not fit (no system call would take so long a name).
bool JoinPath(char* out, std::string_view folder, const char* name);

// Splits a command line into words as the POSIX shell splits a simple command, in place:
// blanks, tabs and line breaks end a word; single quotes keep everything up to the next
// one as it is; double quotes keep everything but a backslash before $ ` " \ or a line
// break; a backslash outside quotes keeps the next character. Nothing is expanded: $HOME,
// `cmd`, * and ~ stay as written, and ; | & < > are characters of a word. The quotes are
// removed; a quote left open runs to the end. The words then stand one after the other from the start of commandLine,
// each ended by a NUL. Returns how many there are.
size_t SplitCommandLine(char* commandLine);

// The file that running program would start: a name with a '/' as it stands (relative
// to the current folder), otherwise the first executable of that name in an absolute
// folder of PATH, never the current folder. Into found (PATH_MAX bytes); false when none.
bool FindProgram(const char* program, char* found);

// Runs argv[0] (already found) with its arguments (ended by a null) and collects its
// standard output; waits for it. Returns false when it could not run or did not exit with 0.
bool CaptureOutput(const char* const* argv, std::string& output);

}  // namespace posix
