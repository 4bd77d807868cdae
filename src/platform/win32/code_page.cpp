// The two forms of a name on Windows.
//
// The stub keeps every name and text in UTF-8, in the same form whether it goes to the
// file system or to the screen, and this layer turns it into UTF-16 where it meets the
// system. So the OEM and the ANSI form are one and the same, and the conversions copy.
// (An archive's own names may be in the OEM code page: the walk turns them into this
// form with ZipNameToOem as it reads them.)
#include <cstring>
#include <string>

#include "platform/common/zip_names.h"
#include "platform/kernel.h"
#include "platform/win32/win_api.h"

void AnsiToOem(const char* src, char* dest) {
  if (src != dest) memmove(dest, src, strlen(src) + 1);
}
void OemToAnsi(const char* src, char* dest) {
  if (src != dest) memmove(dest, src, strlen(src) + 1);
}
void AnsiToOemBuff(const char* src, char* dest, UINT length) {
  if (src != dest) memmove(dest, src, length);
}
void OemToAnsiBuff(const char* src, char* dest, UINT length) {
  if (src != dest) memmove(dest, src, length);
}

BOOL ZipNameToOem(char* name, UINT size, BOOL utf8) {
  if (utf8) return TRUE;
  std::string converted = w32::OemToUtf8(name);
  if (converted.size() + 1 > size) return FALSE;
  memcpy(name, converted.c_str(), converted.size() + 1);
  return TRUE;
}

// Besides the controls, the characters that Windows refuses in every name (':' names an
// alternate stream and is left to IsSpecialName; '\' and '/' are separators).
BOOL ReplaceUnheldNameChars(char* name) { return ReplaceNameChars(name, "\"*<>?|"); }
