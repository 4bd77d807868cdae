// TakeSetupSwitches: the switches that today's users expect of a setup file, taken out of
// the command line before ParseCommandLine sees what is left.
//
// A word is a run of characters up to a blank; a double quote starts a part in which
// blanks do not end it ("/tmp/my dir" is one word). A switch is a whole word: '/', '-'
// or "--" and a name in any case. Known switches are removed with the blanks before them,
// so the rest keeps its own spacing (a folder after /AUTO runs to the end of the line,
// blanks included). "--" ends the switches: what follows it is kept for the author's
// command, as the platform's command line holds it. An unknown name after two dashes is a
// mistake the user hears of; after '/' or one '-' it stays for ParseCommandLine, which
// ignores what it does not know (installer frameworks pass switches of their own).
//
// "--auto" and "--noauto" lose one dash and are then the Parts' own switches. The word
// right after the /AUTO switch is its folder when it begins with '/' ("/AUTO /list" unzips
// into /list): on Linux every absolute folder begins with the switch character.
#include <cstring>

#include "spine/sfx_state.h"
#include "startup/startup.h"

namespace {

struct SwitchName {
  const char* name;  // upper case
  uint16_t request;  // a SETUP_... value, or NO_RUN
};

constexpr uint16_t NO_RUN = 0xFFFF;
constexpr uint16_t PARTS_SWITCH = 0xFFFE;  // AUTO or NOAUTO: ParseCommandLine's

const SwitchName switchNames[] = {
    {"HELP", SETUP_HELP},   {"H", SETUP_HELP},    {"?", SETUP_HELP},
    {"LIST", SETUP_LIST},   {"TEST", SETUP_TEST}, {"CHECK", SETUP_TEST},
    {"NORUN", NO_RUN},      {"NOEXEC", NO_RUN},   {"AUTO", PARTS_SWITCH},
    {"NOAUTO", PARTS_SWITCH},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The end of the word that starts at word.
char* WordEnd(char* word) {
  bool quoted = false;
  for (; *word; ++word) {
    if (*word == '"') quoted = !quoted;
    else if (IsBlank(*word) && !quoted) break;
  }
  return word;
}

// Whether [name, end) is text in any case.
bool NameIs(const char* name, const char* end, const char* text) {
  size_t length = std::strlen(text);
  if (static_cast<size_t>(end - name) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != text[i]) return false;
  }
  return true;
}

const SwitchName* FindSwitch(const char* name, const char* end) {
  for (const SwitchName& s : switchNames)
    if (NameIs(name, end, s.name)) return &s;
  return nullptr;
}

// Removes [from, to) and the blanks before it (after it, for the first word); the result
// is where the text behind it now begins.
char* RemoveWord(char* line, char* from, char* to) {
  char* start = from;
  while (start > line && IsBlank(start[-1])) --start;
  if (start == line)
    while (IsBlank(*to)) ++to;
  std::memmove(start, to, std::strlen(to) + 1);
  return start;
}

// The buffer the unknown switch is kept in for the usage's first line.
char badSwitchText[64];

}  // namespace

void TakeSetupSwitches(char* commandLine) {
  sfx.setupRequest = SETUP_PASS;
  sfx.noRun = 0;
  sfx.commandArguments = nullptr;
  sfx.badSwitch = nullptr;
  bool folderNext = false;  // the word before was the /AUTO switch
  char* word = commandLine;
  for (;;) {
    while (IsBlank(*word)) ++word;
    if (!*word) break;
    char* end = WordEnd(word);
    bool afterAuto = folderNext;
    folderNext = false;
    int dashes = word[0] == '-' ? (word[1] == '-' ? 2 : 1) : 0;
    if (dashes == 0 && (word[0] != '/' || afterAuto)) {
      word = end;
      continue;
    }
    char* name = word + (dashes == 2 ? 2 : 1);
    if (dashes == 2 && name == end) {
      // The author's command gets the rest; the switches end here.
      char* arguments = end;
      while (IsBlank(*arguments)) ++arguments;
      if (*arguments) sfx.commandArguments = arguments;
      char* cut = word;
      while (cut > commandLine && IsBlank(cut[-1])) --cut;
      *cut = 0;
      break;
    }
    const SwitchName* known = FindSwitch(name, end);
    if (known && known->request == PARTS_SWITCH) {
      folderNext = NameIs(name, end, "AUTO");
      if (dashes == 2) {
        std::memmove(word, word + 1, std::strlen(word));
        --end;
      }
      word = end;
      continue;
    }
    if (!known) {
      if (dashes == 2 && !sfx.badSwitch) {
        int length = static_cast<int>(end - word) + 1;
        lstrcpyn(badSwitchText, word, length < static_cast<int>(sizeof badSwitchText) ? length : sizeof badSwitchText);
        sfx.badSwitch = badSwitchText;
        sfx.setupRequest = SETUP_BAD_SWITCH;
      }
      word = end;
      continue;
    }
    if (known->request == NO_RUN)
      sfx.noRun = 1;
    else if (sfx.setupRequest == SETUP_PASS || (known->request == SETUP_HELP && sfx.setupRequest != SETUP_BAD_SWITCH))
      sfx.setupRequest = known->request;  // help wins over list and test
    word = RemoveWord(commandLine, word, end);
  }
}
