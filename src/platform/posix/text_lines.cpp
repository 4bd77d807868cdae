// Reading a text file line by line through stdio rather than iostreams: the stub reads
// only a few small files (/proc/self/maps, .desktop files), and iostreams would bring
// the whole locale machinery of the C++ library into a program that is linked with it.
#include "platform/posix/text_lines.h"

#include <stdlib.h>

namespace posix {

LineReader::LineReader(const char* path) : file_(fopen(path, "re")) {}

LineReader::~LineReader() {
  free(buffer_);
  if (file_) fclose(file_);
}

char* LineReader::Next(size_t* length) {
  ssize_t n = file_ ? getline(&buffer_, &capacity_, file_) : -1;
  if (n < 0) return nullptr;
  if (n > 0 && buffer_[n - 1] == '\n') buffer_[--n] = '\0';
  if (length) *length = static_cast<size_t>(n);
  return buffer_;
}

}  // namespace posix
