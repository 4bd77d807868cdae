// The file handle services over POSIX: close, read, write, length and seek, which every
// piece of data goes through, and the date and time of an open file (the packed local date
// and time as the file's modification time). Opening is in dos_open.cpp.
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

bool OwnsHandle(WORD handle) { return IsOurHandle(handle); }

// The gathered bytes go to the system first; a refusal of them fails the close, though the
// handle is closed all the same.
WORD CloseFile(WORD handle) { return file_buffers::Close(handle); }

WORD ReadFile(WORD handle, void* data, WORD count, WORD& done) {
  BeforeOtherService(handle);
  auto* out = static_cast<unsigned char*>(data);
  if (ssize_t got; ReadAhead(handle, out, count, got)) {
    if (got < 0) return DOS_ACCESS_DENIED;
    done = static_cast<WORD>(got);
    return 0;
  }
  size_t total = 0;
  while (total < count) {
    ssize_t n = read(handle, out + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DOS_ACCESS_DENIED;
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  done = static_cast<WORD>(total);
  return 0;
}

// Through the gather buffer. A full disk (or a file larger than the process may make)
// ends the write early.
WORD WriteFile(WORD handle, const void* data, WORD count, WORD& done) {
  BeforeWrite(handle);
  size_t taken = 0;
  WORD code = GatheredWrite(handle, static_cast<const unsigned char*>(data), count, taken);
  done = static_cast<WORD>(taken);
  return code;
}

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

namespace {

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

WORD GetFileTime(WORD handle, WORD& date, WORD& time) {
  BeforeOtherService(handle);
  struct stat info {};
  if (fstat(handle, &info) != 0) return DOS_INVALID_HANDLE;
  PackedTime(info.st_mtime, date, time);
  return 0;
}

WORD SetFileTime(WORD handle, WORD date, WORD time) {
  BeforeOtherService(handle);
  time_t when = LocalToUtc(80 + (date >> 9), ((date >> 5) & 0x0F) - 1, date & 0x1F, time >> 11,
                           (time >> 5) & 0x3F, (time & 0x1F) * 2);
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  if (futimens(handle, times) != 0) return DOS_ACCESS_DENIED;
  return 0;
}

}  // namespace posix
