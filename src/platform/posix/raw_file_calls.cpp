// The raw calls under the file buffers (platform/common/file_buffers.h) on POSIX, on
// descriptors: a call the system interrupts is made again, and an errno becomes the
// refusal the buffers answer with. The start of a descriptor's buffering takes the file's
// identity from what opening found.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <type_traits>

#include "platform/common/file_buffers.h"
#include "platform/posix/posix_internal.h"

// The handle services hand the buffers their own counts and positions.
static_assert(std::is_same_v<ssize_t, int64_t> && std::is_same_v<off_t, int64_t>);

namespace file_buffers::raw {

int64_t Read(int handle, unsigned char* out, size_t count) {
  for (;;) {
    ssize_t n = read(handle, out, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

size_t Write(int handle, const unsigned char* data, size_t count, Refusal& refusal) {
  for (;;) {
    ssize_t n = write(handle, data, count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    refusal = errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? Refusal::DiskFull : Refusal::Other;
    return 0;
  }
}

static_assert(SEEK_SET == 0 && SEEK_CUR == 1 && SEEK_END == 2, "whence is the system's own");
int64_t Seek(int handle, int64_t offset, int whence) { return lseek(handle, offset, whence); }

bool Identify(int handle, FileKey& key) {
  struct stat info {};
  if (fstat(handle, &info) != 0) return false;
  key = {info.st_dev, info.st_ino};
  return true;
}

// An interrupted close has closed the descriptor all the same.
bool Close(int handle) {
  posix::ForgetHandle(handle);
  return close(handle) == 0 || errno == EINTR;
}

}  // namespace file_buffers::raw

namespace posix {

void StartReadAhead(int fd, const struct stat& info) {
  if (S_ISREG(info.st_mode)) file_buffers::StartReadAhead(fd, {info.st_dev, info.st_ino});
}

void NoteWriter(int fd, const struct stat* info) {
  file_buffers::FileKey key{};
  if (info) key = {info->st_dev, info->st_ino};
  file_buffers::NoteWriter(fd, info ? &key : nullptr);
}

}  // namespace posix
