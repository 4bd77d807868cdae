// CommandLineText: argv joined into the one text that the classic system hands over.
#include "platform/posix/command_text.h"

#include <strings.h>

#include <cstring>

namespace posix {

namespace {

// The switch character ('/' or '-') and the keyword, in any case.
bool BeginsWithSwitch(const char* argument, const char* keyword) {
  return (argument[0] == '/' || argument[0] == '-') && strncasecmp(argument + 1, keyword, std::strlen(keyword)) == 0;
}

bool NeedsQuotes(const char* argument) {
  return std::strchr(argument, ' ') && !std::strchr(argument, '"') && !BeginsWithSwitch(argument, "AUTO") &&
         !BeginsWithSwitch(argument, "NOAUTO");
}

}  // namespace

std::string CommandLineText(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    bool quoted = NeedsQuotes(argv[i]);
    if (quoted) line += '"';
    line += argv[i];
    if (quoted) line += '"';
  }
  return line;
}

}  // namespace posix
