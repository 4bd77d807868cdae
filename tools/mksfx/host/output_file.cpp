// OutputFile: what does not depend on the system (output_file_posix.cpp and
// output_file_win32.cpp hold the rest).
#include "host/output_file.h"

#include <algorithm>
#include <cstring>

#include "host/host_system.h"
#include "host/mksfx_error.h"

void OutputFile::Write(const void* data, size_t count) {
  if (gathered_.size() + count > GATHER_SIZE) Flush();
  if (count >= GATHER_SIZE) WriteThrough(position_, data, count);
  else gathered_.append(static_cast<const char*>(data), count);
  position_ += count;
}

void OutputFile::WriteAt(uint64_t offset, const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  const uint64_t gatheredAt = position_ - gathered_.size();
  if (offset + count > position_) {  // past the end: nothing to rewrite among the gathered
    Flush();
    WriteThrough(offset, bytes, count);
    return;
  }
  if (offset < gatheredAt) {  // the part in front of the gathered bytes is in the file
    size_t before = static_cast<size_t>(std::min<uint64_t>(count, gatheredAt - offset));
    WriteThrough(offset, bytes, before);
    offset += before;
    bytes += before;
    count -= before;
  }
  if (count > 0) std::memcpy(gathered_.data() + (offset - gatheredAt), bytes, count);
}

void OutputFile::Flush() {
  if (gathered_.empty()) return;
  WriteThrough(position_ - gathered_.size(), gathered_.data(), gathered_.size());
  gathered_.clear();
}

std::vector<FileIdentity> OutputFile::OwnFiles() const {
  std::vector<FileIdentity> files{TemporaryIdentity()};
  // Not followed: a link at the target is replaced itself, not the file it points to.
  FileStatus target;
  if (ReadStatus(PathFromText(target_), false, target)) files.push_back(target.identity);
  return files;
}

void RefuseFolderTarget(const std::string& target) {
  FileStatus status;
  if (ReadStatus(PathFromText(target), true, status) && status.kind == FileKind::FOLDER)
    Refuse(target + ": is a folder");
}
