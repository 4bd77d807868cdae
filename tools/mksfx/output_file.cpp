// OutputFile: every write goes to a temporary file, so a failed run leaves no half-written result.
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mksfx_error.h"

namespace {

[[noreturn]] void WriteFailed(const std::string& path) {
  Refuse(path + ": cannot write: " + std::strerror(errno));
}

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target) {
  struct stat info;
  // stat follows links, so a link to a folder is refused just like a folder.
  if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    Refuse(target + ": is a folder");
  // Being in the target's folder keeps the rename in Commit on one filesystem. mkstemp replaces
  // the six X's in place, so temporary_ then holds the real name.
  temporary_ = target + ".XXXXXX";
  fd_ = mkstemp(temporary_.data());
  if (fd_ < 0) Refuse(target + ": cannot create: " + std::strerror(errno));
}

OutputFile::~OutputFile() {
  // An open descriptor means Commit did not get as far as closing the file.
  if (fd_ >= 0) {
    close(fd_);
    unlink(temporary_.c_str());
  }
}

void OutputFile::Write(const void* data, size_t count) {
  // WriteAt leaves position_ alone, so patching an earlier header does not move the place where
  // the next Write appends.
  WriteAt(position_, data, count);
  position_ += count;
}

void OutputFile::WriteAt(uint64_t offset, const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  // pwrite may take only part: of 10000 bytes with 4096 written, the next round writes 5904 at
  // offset + 4096.
  while (count > 0) {
    ssize_t written = pwrite(fd_, bytes, count, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) WriteFailed(target_);
    bytes += written;
    offset += static_cast<uint64_t>(written);
    count -= static_cast<size_t>(written);
  }
}

void OutputFile::Identity(dev_t& device, ino_t& inode) const {
  struct stat info;
  if (fstat(fd_, &info) != 0) Refuse(target_ + ": cannot read back");
  device = info.st_dev;
  inode = info.st_ino;
}

void OutputFile::Commit() {
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (fchmod(fd_, 0755) != 0 || fsync(fd_) != 0) WriteFailed(target_);
  if (close(fd_) != 0) {
    // With fd_ cleared the destructor neither closes again nor unlinks, so the temporary file is
    // removed here.
    fd_ = -1;
    unlink(temporary_.c_str());
    WriteFailed(target_);
  }
  fd_ = -1;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    // Saved first, because unlink may change errno.
    int error = errno;
    unlink(temporary_.c_str());
    Refuse(target_ + ": cannot replace: " + std::strerror(error));
  }
}
