// Names that Windows reads as something other than a plain file name.
#include <cstring>

#include "platform/kernel.h"

namespace {

bool Separator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A device name in any case, alone or with an extension: the system opens the device
// whatever folder the name is in. CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM and LPT
// with a digit 1 to 9 or a superscript one, two or three (UTF-8 C2 B9, C2 B2, C2 B3),
// which Windows takes for the digits.
bool IsDeviceName(const char* component, size_t length) {
  size_t base = 0;
  while (base < length && component[base] != '.') ++base;
  while (base > 0 && component[base - 1] == ' ') --base;  // "CON .txt" is the device too
  char name[8] = {};
  if (base < 3 || base > 7) return false;
  for (size_t i = 0; i < base; ++i) name[i] = Upper(component[i]);
  if (base == 3)
    return !strcmp(name, "CON") || !strcmp(name, "PRN") || !strcmp(name, "AUX") || !strcmp(name, "NUL");
  if (!strcmp(name, "CONIN$") || !strcmp(name, "CONOUT$")) return true;
  if (strncmp(name, "COM", 3) != 0 && strncmp(name, "LPT", 3) != 0) return false;
  if (base == 4) return name[3] >= '1' && name[3] <= '9';
  return base == 5 && name[3] == '\xC2' && (name[4] == '\xB9' || name[4] == '\xB2' || name[4] == '\xB3');
}

// One component: a device, a stream (':'), or a name the system trims (a trailing dot or
// blank) would put the data somewhere other than the file the name seems to say.
bool IsSpecialComponent(const char* component, size_t length) {
  if (length == 0) return false;
  if (memchr(component, ':', length)) return true;
  bool dots = true;  // "." and ".." are folders, dealt with by the caller
  for (size_t i = 0; i < length; ++i) dots = dots && component[i] == '.';
  if (dots && length <= 2) return false;
  char last = component[length - 1];
  return last == '.' || last == ' ' || IsDeviceName(component, length);
}

}  // namespace

BOOL IsSpecialName(const char* name) {
  const char* start = name;
  for (const char* p = name;; ++p) {
    if (*p == '\0' || Separator(*p)) {
      if (IsSpecialComponent(start, static_cast<size_t>(p - start))) return TRUE;
      if (*p == '\0') return FALSE;
      start = p + 1;
    }
  }
}
