// OutputFile: what does not depend on the system (output_file_posix.cpp and
// output_file_win32.cpp hold the rest).
#include "host/output_file.h"

#include "host/host_system.h"
#include "host/mksfx_error.h"

void OutputFile::Write(const void* data, size_t count) {
  WriteAt(position_, data, count);
  position_ += count;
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
