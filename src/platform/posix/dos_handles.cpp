// The DOS handle functions over POSIX: close, read, write and seek, which every piece of
// data goes through. Opening is in dos_open.cpp, the date and time in dos_file_time.cpp.
//
// A DOS handle is the file descriptor itself; only descriptors opened here are accepted,
// so a stray handle can never reach standard input or output.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"

namespace posix {

bool CheckHandle(DosRegs& regs) {
  if (IsOurHandle(regs.bx)) return true;
  Fail(regs, DOS_INVALID_HANDLE);
  return false;
}

void DosClose(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  ForgetHandle(regs.bx);
  HandleClosed(regs.bx);
  if (close(regs.bx) != 0 && errno != EINTR) return Fail(regs, DOS_INVALID_HANDLE);
  Succeed(regs);
}

void DosRead(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  auto* data = static_cast<unsigned char*>(regs.ds);
  if (ssize_t got; ReadAhead(regs.bx, data, regs.cx, got)) {
    if (got < 0) return Fail(regs, DOS_ACCESS_DENIED);
    regs.ax = static_cast<WORD>(got);
    return Succeed(regs);
  }
  size_t done = 0;
  while (done < regs.cx) {
    ssize_t n = read(regs.bx, data + done, regs.cx - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(regs, DOS_ACCESS_DENIED);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  regs.ax = static_cast<WORD>(done);
  Succeed(regs);
}

// A count of 0 sets the file's length to the current position. A full disk is no error
// to DOS: the count written comes back smaller.
void DosWrite(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  BeforeWrite(regs.bx);
  if (regs.cx == 0) {
    off_t here = lseek(regs.bx, 0, SEEK_CUR);
    if (here < 0 || ftruncate(regs.bx, here) != 0) return Fail(regs, DOS_ACCESS_DENIED);
    regs.ax = 0;
    return Succeed(regs);
  }
  const auto* data = static_cast<const unsigned char*>(regs.ds);
  size_t done = 0;
  while (done < regs.cx) {
    ssize_t n = write(regs.bx, data + done, regs.cx - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;
    if (n < 0) return Fail(regs, DOS_ACCESS_DENIED);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  regs.ax = static_cast<WORD>(done);
  Succeed(regs);
}

// 42h: AL whence, CX:DX offset (high:low); the new position in DX:AX. Counted from the
// start the offset is unsigned, so the whole 4 GiB of a DOS file pointer can be reached;
// from the current position or the end it is signed. A file here may be larger than a
// DOS file: a position beyond 4 GiB - 1, which DX:AX cannot hold, is answered with carry
// set, though the pointer stands there as a read past that point would leave it.
void DosSeek(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  int whence = regs.ax & 0xFF;
  if (whence > 2) return Fail(regs, DOS_INVALID_FUNCTION);
  uint32_t bits = (static_cast<uint32_t>(regs.cx) << 16) | regs.dx;
  off_t offset = whence == 0 ? static_cast<off_t>(bits)
                             : static_cast<off_t>(static_cast<int32_t>(bits));
  int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  off_t position;
  if (!SeekAhead(regs.bx, offset, how, position)) position = lseek(regs.bx, offset, how);
  if (position < 0 || position > static_cast<off_t>(UINT32_MAX)) return Fail(regs, DOS_INVALID_FUNCTION);
  regs.ax = static_cast<WORD>(position & 0xFFFF);
  regs.dx = static_cast<WORD>((position >> 16) & 0xFFFF);
  Succeed(regs);
}

}  // namespace posix
