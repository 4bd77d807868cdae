// The DOS handle functions over POSIX: close, read, write and seek, which every piece of
// data goes through, and the date and time of an open file (the packed local date and time
// as the file's modification time). Opening is in dos_open.cpp.
//
// A DOS handle is the file descriptor itself; only descriptors opened here are accepted,
// so a stray handle can never reach standard input or output.
#include <errno.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "format/little_endian.h"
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

// 7142h, the extended seek: CL whence, DS the signed 64-bit offset (little-endian), which
// the new position replaces. A position before the start is refused and moves nothing.
void DosSeek64(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  int whence = regs.cx & 0xFF;
  if (whence > 2 || !regs.ds) return Fail(regs, DOS_INVALID_FUNCTION);
  auto* buffer = static_cast<unsigned char*>(regs.ds);
  off_t offset = static_cast<off_t>(Get64(buffer));
  int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  if (whence == 0 && offset < 0) return Fail(regs, DOS_INVALID_FUNCTION);
  off_t position;
  if (!SeekAhead(regs.bx, offset, how, position)) position = lseek(regs.bx, offset, how);
  if (position < 0) return Fail(regs, DOS_INVALID_FUNCTION);
  Put64(buffer, static_cast<uint64_t>(position));
  Succeed(regs);
}

// --- the date and time of an open file ------------------------------------------------

namespace {

bool ValidDate(WORD date, WORD time) {
  int day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
  int seconds2 = time & 0x1F, minute = (time >> 5) & 0x3F, hour = time >> 11;
  static const int daysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = daysIn[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last && hour <= 23 && minute <= 59 && seconds2 <= 29;
}

// The moment that a local date and time name (year from 1900 and month from 0, as struct
// tm counts them), as mktime finds it. mktime looks at the time zone file again on every
// call (a system call each time), so an answer is first sought with the UTC offset of the
// previous answer: it stands when localtime_r, which reads the zone only once, turns it back
// into exactly the fields asked for at that same offset. mktime starts from the previous
// offset too, so an hour that comes twice at a change of offset gets the same moment; one
// that does not exist at all is left to mktime.
time_t LocalToUtc(int year, int month, int day, int hour, int minute, int second) {
  static bool known = false;
  static long offset = 0;
  tm fields{};
  fields.tm_year = year;
  fields.tm_mon = month;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  if (known) {
    time_t guess = timegm(&fields) - offset;
    tm back{};
    if (localtime_r(&guess, &back) && back.tm_gmtoff == offset && back.tm_year == year &&
        back.tm_mon == month && back.tm_mday == day && back.tm_hour == hour &&
        back.tm_min == minute && back.tm_sec == second)
      return guess;
  }
  fields.tm_isdst = -1;
  time_t when = mktime(&fields);
  if (when != static_cast<time_t>(-1)) {
    offset = fields.tm_gmtoff;
    known = true;
  }
  return when;
}

}  // namespace

void PackedTime(time_t when, WORD& date, WORD& time) {
  tm local{};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900 - 1980;
  if (year < 0) year = 0;
  if (year > 127) year = 127;
  date = static_cast<WORD>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  time = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// 5700h get, 5701h set: CX time, DX date, packed, as local time. An impossible date or
// time is refused and leaves the file as it was.
void DosFileTime(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  if ((regs.ax & 0xFF) == 0) {
    struct stat info {};
    if (fstat(regs.bx, &info) != 0) return Fail(regs, DOS_INVALID_HANDLE);
    PackedTime(info.st_mtime, regs.dx, regs.cx);
    return Succeed(regs);
  }
  WORD time = regs.cx, date = regs.dx;
  if (!ValidDate(date, time)) return Fail(regs, DOS_INVALID_DATA);
  time_t when = LocalToUtc(80 + (date >> 9), ((date >> 5) & 0x0F) - 1, date & 0x1F, time >> 11,
                           (time >> 5) & 0x3F, (time & 0x1F) * 2);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  if (futimens(regs.bx, times) != 0) return Fail(regs, DOS_ACCESS_DENIED);
  Succeed(regs);
}

}  // namespace posix
