// ParseCommandLine: the switches AUTO and NOAUTO and the folder that may follow AUTO.
//
// The switch character is the first '-' or '/' anywhere on the line, so a dash inside a
// folder written before the switch is taken for it. The word after it is upper-cased by
// clearing bit 5 of every character up to the first blank, and only its beginning is
// compared with a keyword: /NOAUTOX is /NOAUTO, and /AUTOX is /AUTO with the folder X.
#include <cstring>

#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"

namespace {

bool StartsWith(const char* text, const char* keyword) {
  return std::strncmp(text, keyword, std::strlen(keyword)) == 0;
}

}  // namespace

void ParseCommandLine(char* commandLine) {
  char* rest = commandLine;
  while (*rest && *rest != '-' && *rest != '/') ++rest;
  if (!*rest) return;
  ++rest;

  const char* noAuto = MessageText(MSG_KEYWORD_NOAUTO);
  const char* autoWord = MessageText(MSG_KEYWORD_AUTO);
  int shortest = lstrlen(noAuto) < lstrlen(autoWord) ? lstrlen(noAuto) : lstrlen(autoWord);
  if (lstrlen(rest) < shortest) return;

  for (char* c = rest; *c && *c != ' '; ++c) *c = static_cast<char>(*c & ~0x20);

  if (StartsWith(rest, noAuto)) {
    sfx.autoMode = 0;
    return;
  }
  if (!StartsWith(rest, autoWord)) return;
  sfx.autoMode = 1;

  char* folder = rest + lstrlen(autoWord);
  while (*folder == ' ') ++folder;
  if (!*folder) return;
  bool quoted = *folder == '"';
  if (quoted) ++folder;

  // The folder runs to the end of the line; what does not fit the field (261 characters as
  // PathUnits counts them) is cut off, never inside a character.
  lstrcpyn(sfx.targetFolder, folder, sizeof sfx.targetFolder);
  size_t units = 0;
  for (char* p = sfx.targetFolder; *p; ++p) {
    auto byte = static_cast<unsigned char>(*p);
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
    if (units > PATH_UNITS + 1) {
      *p = '\0';
      break;
    }
  }
  sfx.targetChosen = 1;
  if (quoted) {
    char* quote = std::strchr(sfx.targetFolder, '"');
    if (quote) *quote = 0;
  }
}
