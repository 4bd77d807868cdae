// The file being written: a temporary file beside the target, renamed into place at the end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

class OutputFile {
 public:
  explicit OutputFile(const std::string& target);
  ~OutputFile();  // removes the temporary file unless Commit succeeded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, size_t count);
  void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
  void WriteAt(uint64_t offset, const void* data, size_t count);
  uint64_t Position() const { return position_; }
  // The temporary file's device and inode, so that a walk can leave it out.
  void Identity(dev_t& device, ino_t& inode) const;

  // Makes the file executable (0755) and renames it over the target.
  void Commit();

 private:
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  uint64_t position_ = 0;
};
