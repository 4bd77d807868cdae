// Reading a text file line by line through stdio rather than iostreams: the stub reads
// only a few small files (/proc/self/maps, .desktop files), and iostreams would bring
// the whole locale machinery of the C++ library into a program that is linked with it.
#include <stdio.h>
#include <stdlib.h>

#include "platform/posix/posix_internal.h"

namespace posix {

bool ReadLines(const std::string& path, const std::function<bool(const std::string&)>& visit) {
  FILE* file = fopen(path.c_str(), "re");
  if (!file) return false;
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&buffer, &capacity, file)) >= 0) {
    std::string line(buffer, static_cast<size_t>(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!visit(line)) break;
  }
  free(buffer);
  fclose(file);
  return true;
}

}  // namespace posix
