// Copying a UTF-8 text into a caller's buffer, as the services hand texts out.
#pragma once

#include <cstring>
#include <string>

namespace w32 {

// Copies text into a buffer of size bytes: at most size - 1 bytes and a NUL, never ending
// inside a character. Returns the bytes copied; with size 0 or less nothing is written.
inline int CopyText(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace w32
