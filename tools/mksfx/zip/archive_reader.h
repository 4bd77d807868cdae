// A given zip archive, read by offset: every read delivers exactly the bytes asked for or refuses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class ArchiveReader {
 public:
  explicit ArchiveReader(const std::string& path);

  const std::string& Path() const { return path_; }
  uint64_t Size() const { return size_; }

  // Exactly count bytes at offset, or a refusal naming what was being read.
  std::string Read(uint64_t offset, size_t count, const std::string& what);
  // Up to count bytes at offset, fewer where the file ends first.
  std::string ReadUpTo(uint64_t offset, size_t count, const std::string& what);

 private:
  struct Closer {
    void operator()(FILE* file) const { std::fclose(file); }
  };

  std::string path_;
  std::unique_ptr<FILE, Closer> file_;
  uint64_t size_ = 0;
};
