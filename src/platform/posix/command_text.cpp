// CommandLineText: argv joined into the one text that the classic system hands over.
#include "platform/posix/command_text.h"

#include <cstring>

namespace posix {

namespace {

// The switch character ('/' or '-') and the keyword (upper-case letters), in any case.
bool BeginsWithSwitch(const char* argument, const char* keyword) {
  if (*argument != '/' && *argument != '-') return false;
  // Clearing bit 5 folds the lower-case letter onto the upper-case one and no other byte
  // onto a letter.
  for (++argument; *keyword; ++argument, ++keyword)
    if ((*argument & ~0x20) != *keyword) return false;
  return true;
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
