// The file handle services over POSIX: close, read, write, length and seek, which every
// piece of data goes through. Opening is in dos_open.cpp, the date and time of an open
// file in file_times.cpp.
//
// A DOS handle is the file descriptor itself; only descriptors opened here are accepted,
// so a stray handle can never reach standard input or output.
#include <errno.h>
#include <unistd.h>

#include "format/little_endian.h"
#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"

namespace posix {

bool OwnsHandle(WORD handle) { return IsOurHandle(handle); }

WORD SetFileLength(WORD handle) {
  BeforeOtherService(handle);
  BeforeWrite(handle);
  off_t here = lseek(handle, 0, SEEK_CUR);
  if (here < 0 || ftruncate(handle, here) != 0) return DOS_ACCESS_DENIED;
  return 0;
}

WORD SeekFile(WORD handle, int64_t offset, int whence, uint64_t& position) {
  BeforeOtherService(handle);
  int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  off_t at;
  if (!SeekAhead(handle, static_cast<off_t>(offset), how, at)) at = lseek(handle, static_cast<off_t>(offset), how);
  if (at < 0) return DOS_INVALID_FUNCTION;
  position = static_cast<uint64_t>(at);
  return 0;
}

}  // namespace posix
