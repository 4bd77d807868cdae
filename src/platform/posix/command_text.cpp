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

// The argument as the POSIX shell would read it back as one word: as it stands when it
// holds only characters that need no quoting, else in single quotes (a single quote of
// its own written as '\'').
std::string ShellWord(const char* argument) {
  bool plain = *argument != 0;
  for (const char* c = argument; *c; ++c)
    if (!std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+=./:,@%", *c) ||
        static_cast<unsigned char>(*c) >= 0x80)
      plain = false;
  if (plain) return argument;
  std::string word = "'";
  for (const char* c = argument; *c; ++c) {
    if (*c == '\'') word += "'\\''";
    else word += *c;
  }
  return word + "'";
}

}  // namespace

std::string CommandLineText(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    if (std::strcmp(argv[i], "--") == 0) {
      line += "--";
      for (++i; i < argc; ++i) line += ' ' + ShellWord(argv[i]);
      break;
    }
    bool quoted = NeedsQuotes(argv[i]);
    if (quoted) line += '"';
    line += argv[i];
    if (quoted) line += '"';
  }
  return line;
}

}  // namespace posix
