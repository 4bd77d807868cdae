// Reading a text file line by line (text_lines.cpp).
#pragma once

#include <stdio.h>

namespace posix {

class LineReader {
 public:
  explicit LineReader(const char* path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False when the file could not be opened.
  bool IsOpen() const { return file_ != nullptr; }
  // The next line without its line end and with a NUL behind it, in the reader's buffer:
  // the caller may change it in place until the next call. Null at the end of the file.
  // length, when given, gets its length (a line may hold a NUL of its own).
  char* Next(size_t* length = nullptr);

 private:
  FILE* file_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace posix
