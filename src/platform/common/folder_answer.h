// How the system's folder queries hand a folder to the caller's buffer.
#pragma once

#include <cstring>
#include <string_view>

#include "platform/kernel.h"

// Returns the length copied; when the folder does not fit with its NUL, the size needed
// and an empty buffer.
inline UINT AnswerFolder(std::string_view folder, char* buffer, UINT size) {
  if (folder.size() + 1 > size) {
    if (size) buffer[0] = '\0';
    return static_cast<UINT>(folder.size() + 1);
  }
  memcpy(buffer, folder.data(), folder.size());
  buffer[folder.size()] = '\0';
  return static_cast<UINT>(folder.size());
}
