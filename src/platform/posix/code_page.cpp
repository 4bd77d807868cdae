// The two forms of a name: '\' in the OEM form that DOS sees, '/' in the ANSI form shown;
// and an archive's names in the form of this system, UTF-8.
#include <cstring>

#include "platform/common/zip_names.h"
#include "platform/kernel.h"
#include "platform/posix/cp437.h"

namespace {

void Convert(const char* src, char* dest, size_t length, bool toOem, bool stopAtNul) {
  for (size_t i = 0; i < length; ++i) {
    char c = src[i];
    if (toOem && c == '/') c = '\\';
    else if (!toOem && c == '\\') c = '/';
    dest[i] = c;
    if (stopAtNul && c == '\0') return;
  }
}

}  // namespace

void AnsiToOem(const char* src, char* dest) { Convert(src, dest, SIZE_MAX, true, true); }
void OemToAnsi(const char* src, char* dest) { Convert(src, dest, SIZE_MAX, false, true); }
void AnsiToOemBuff(const char* src, char* dest, UINT length) { Convert(src, dest, length, true, false); }
void OemToAnsiBuff(const char* src, char* dest, UINT length) { Convert(src, dest, length, false, false); }

// A name in code page 437 becomes UTF-8: each of its upper-half bytes two or three bytes.
BOOL ZipNameToOem(char* name, UINT size, BOOL utf8) {
  if (utf8) return TRUE;
  char converted[3 * 261 + 1];
  size_t length = 0;
  for (const char* p = name; *p && length + 3 < sizeof converted; ++p) {
    uint16_t c = Cp437Character(static_cast<unsigned char>(*p));
    if (c < 0x80) {
      converted[length++] = static_cast<char>(c);
    } else if (c < 0x800) {
      converted[length++] = static_cast<char>(0xC0 | c >> 6);
      converted[length++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      converted[length++] = static_cast<char>(0xE0 | c >> 12);
      converted[length++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      converted[length++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  if (length + 1 > size || strlen(name) * 3 + 1 > sizeof converted) return FALSE;
  memcpy(name, converted, length);
  name[length] = '\0';
  return TRUE;
}

// Linux names hold every character but the separator and NUL.
BOOL ReplaceUnheldNameChars(char* name) { return ReplaceNameChars(name, ""); }

BOOL IsSpecialName(const char* name) {
  (void)name;
  return FALSE;
}
