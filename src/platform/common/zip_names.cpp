// Entry names: valid UTF-8, and the characters that no file name may hold.
#include <cstring>

#include "platform/common/screen_text.h"
#include "platform/common/zip_names.h"
#include "platform/kernel.h"

BOOL IsUtf8Name(const char* name) {
  std::string_view text(name);
  bool high = false;
  for (size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    size_t length = Utf8SequenceLength(text, pos);
    if (length == 0) return FALSE;
    high = true;
    pos += length;
  }
  return high;
}

bool ReplaceNameChars(char* name, const char* refused) {
  bool replaced = false;
  for (char* p = name; *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    // Bytes from 0x80 up belong to UTF-8 sequences and are never touched.
    if (c < 0x20 || c == 0x7F || (c < 0x80 && *refused && strchr(refused, c))) {
      *p = '_';
      replaced = true;
    }
  }
  return replaced;
}
