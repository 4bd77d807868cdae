// The two forms of a name: '\' in the OEM form that DOS sees, '/' in the ANSI form shown.
#include "platform/kernel.h"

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

// Names are bytes here, whatever the archive says of their encoding.
BOOL ZipNameToOem(char* name, UINT size, BOOL utf8) {
  (void)name, (void)size, (void)utf8;
  return TRUE;
}

BOOL IsSpecialName(const char* name) {
  (void)name;
  return FALSE;
}
