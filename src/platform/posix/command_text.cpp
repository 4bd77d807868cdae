// CommandLineText: argv joined into the one text that the classic system hands over.
#include "platform/posix/command_text.h"

#include <strings.h>

#include <cstring>

namespace posix {

namespace {

// The switch character ('/' or '-') and the keyword, in any case.
bool BeginsWithSwitch(const std::string& argument, const char* keyword) {
  if (argument.empty() || (argument[0] != '/' && argument[0] != '-')) return false;
  return strncasecmp(argument.c_str() + 1, keyword, std::strlen(keyword)) == 0;
}

bool NeedsQuotes(const std::string& argument) {
  return argument.find(' ') != std::string::npos && argument.find('"') == std::string::npos &&
         !BeginsWithSwitch(argument, "AUTO") && !BeginsWithSwitch(argument, "NOAUTO");
}

}  // namespace

std::string CommandLineText(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    std::string argument = argv[i];
    if (NeedsQuotes(argument)) line += '"' + argument + '"';
    else line += argument;
  }
  return line;
}

}  // namespace posix
