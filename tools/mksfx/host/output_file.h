// The file being written: a temporary file beside the target, renamed into place at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_system.h"

class OutputFile {
 public:
  // Creates the temporary file. Until Commit or the destructor, every signal that ends the
  // program (on Windows: Ctrl+C, Ctrl+Break, closing the console) removes it first.
  explicit OutputFile(const std::string& target);
  ~OutputFile();  // removes the temporary file unless Commit succeeded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends at the end. Small writes (an entry's header, a small file's data) are gathered
  // and handed to the system in writes of GATHER_SIZE or more, so that the one thread that
  // writes an archive of many small files does not spend its time in system calls; a
  // refused write ends mksfx then, or at Commit.
  void Write(const void* data, size_t count);
  void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
  // Rewrites bytes written before (a header whose sizes are known now), in the file or
  // among the gathered bytes.
  void WriteAt(uint64_t offset, const void* data, size_t count);
  uint64_t Position() const { return position_; }
  // The files that a walk over the inputs leaves out: the temporary file and the file that
  // it is to replace (an earlier output, say), when there is one.
  std::vector<FileIdentity> OwnFiles() const;

  // Makes the file executable (0755 where files have modes) and renames it over the target.
  void Commit();

 private:
  static constexpr size_t GATHER_SIZE = 1 << 20;

  FileIdentity TemporaryIdentity() const;
  // Hands the bytes to the system at offset, all of them; a refusal ends mksfx.
  void WriteThrough(uint64_t offset, const void* data, size_t count);
  void Flush();  // the gathered bytes

  std::string target_;
  std::string temporary_;
  intptr_t fd_ = -1;  // the descriptor, or the Windows handle
  uint64_t position_ = 0;
  std::string gathered_;  // the last gathered_.size() bytes before position_, not yet written
};

// Refuses a target that is a folder.
void RefuseFolderTarget(const std::string& target);
