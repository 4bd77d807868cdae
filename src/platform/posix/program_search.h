// Finding and starting programs without a shell: command-line splitting, PATH search.
#pragma once

#include <string>
#include <vector>

namespace posix {

// Splits a command line on blanks; double quotes group blanks into one word and are
// removed.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// The file that running program would start: a name with a '/' as it stands (relative
// to the current folder), otherwise the first executable of that name in an absolute
// folder of PATH, never the current folder. Empty when none.
std::string FindProgram(const std::string& program);

// Runs argv[0] (already found) with its arguments and collects its standard output;
// waits for it. Returns false when it could not run or did not exit with 0.
bool CaptureOutput(const std::vector<std::string>& argv, std::string& output);

}  // namespace posix
