// The date and time of an open file: the packed local date and time of DOS as the file's
// modification time. Met once a file, beside the handle services that every piece of data
// goes through (dos_handles.cpp), so that it is built for size as the names are.
#include <sys/stat.h>
#include <time.h>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"

namespace posix {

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
