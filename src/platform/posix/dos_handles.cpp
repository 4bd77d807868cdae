// The DOS handle functions over POSIX: open, create, close, read, write, seek, date and time.
//
// A DOS handle is the file descriptor itself; only descriptors opened here are accepted,
// so a stray handle can never reach standard input or output. Files are opened
// close-on-exec, so a program started afterwards inherits none of them.
//
// An open that may write (create, truncate, write access) goes through the path anchor
// (path_anchor.cpp), never follows a link as its final component, and accepts only a
// regular file: a FIFO or device planted under the name is refused rather than written
// to or waited on. A file opened for reading only is read ahead (read_ahead.cpp).
//
// Create-or-truncate never writes into a file that is there: its name is removed and a
// new file is made in its place, exclusively. So every file written belongs to the user
// who runs the program, whoever made the old one, and the other names of a hard-linked
// file keep their contents. A name that cannot be removed (a folder, a sticky folder and
// another owner, a folder not writable to us) fails with access denied.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"

namespace posix {

namespace {

constexpr int FIRST_FILE_HANDLE = 5;

// Opens name with the given access (0 read, 1 write, 2 both) and POSIX creation flags;
// fills regs with the handle or the DOS code. Returns whether the file existed before.
//
// A creation first tries O_EXCL: a file made that way is a new regular file and needs no
// further look. Only a name that exists already is opened as it is and checked with fstat.
// O_NONBLOCK keeps an open of a planted FIFO from waiting; it has no effect on the regular
// files that are all a writing open accepts, so it stays set.
bool OpenFile(DosRegs& regs, const char* name, int access, int creation, mode_t mode) {
  int flags = (access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR) | O_CLOEXEC;
  bool writing = access != 0 || (creation & (O_CREAT | O_TRUNC));
  if (writing) flags |= O_NOFOLLOW | O_NONBLOCK;
  int fd = -1;
  int err = 0;
  bool existed = false, made = false;
  bool replacedOld = false;  // a name was removed on an earlier attempt
  for (int attempt = 0; attempt < 3; ++attempt) {
    SplitPath split;
    if (writing) {
      if (WORD code = ResolveForWriting(name, split)) {
        Fail(regs, code);
        return false;
      }
    } else {
      split.leaf = SystemPath(name);
    }
    if (split.leaf.empty()) {
      Fail(regs, DOS_FILE_NOT_FOUND);
      return false;
    }
    const char* leaf = split.leaf.c_str();
    made = false;
    existed = true;
    bool replacing = false;
    if (creation & O_CREAT) {
      fd = openat(split.dirFd, leaf, flags | O_CREAT | O_EXCL, mode);
      made = fd >= 0;
      existed = replacedOld || (fd < 0 && errno == EEXIST);
      if (fd < 0 && errno == EEXIST && (creation & O_TRUNC)) {
        if (unlinkat(split.dirFd, leaf, 0) != 0 && errno != ENOENT) {
          Fail(regs, DosCodeFor(errno, split.dirFd, split.leaf));
          return existed;
        }
        replacedOld = true;
        replacing = true;
        fd = openat(split.dirFd, leaf, flags | O_CREAT | O_EXCL, mode);
        made = fd >= 0;
      } else if (fd < 0 && errno == EEXIST && !(creation & O_EXCL)) {
        fd = openat(split.dirFd, leaf, flags);
      }
    } else {
      fd = openat(split.dirFd, leaf, flags | (creation & O_TRUNC));
    }
    if (fd >= 0) {
      if (made) NoteMadeName(split.dirFd, split.leaf);
      break;
    }
    err = errno;
    // A kept folder removed since, a file removed between the two opens, or a name made
    // again right after the old one was removed: once more.
    bool vanished = (err == ENOENT && (split.reused || (existed && (creation & O_CREAT)))) ||
                    (err == EEXIST && replacing);
    if (!vanished || attempt == 2) {
      Fail(regs, DosCodeFor(err, split.dirFd, split.leaf));
      return existed;
    }
    if (split.reused) ForgetAnchoredFolders();
  }
  // Handles 0 to 4 are the standard devices, and the program takes 0 to mean "no file".
  // A process started with standard input or output closed would otherwise be handed one
  // of them for a file, so such a descriptor is moved above them.
  if (fd < FIRST_FILE_HANDLE) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, FIRST_FILE_HANDLE);
    close(fd);
    if (moved < 0) {
      Fail(regs, DOS_TOO_MANY_OPEN);
      return existed;
    }
    fd = moved;
  }
  struct stat info {};
  if (!made && (fstat(fd, &info) != 0 || (writing && !S_ISREG(info.st_mode)) || S_ISDIR(info.st_mode))) {
    close(fd);
    Fail(regs, DOS_ACCESS_DENIED);
    return existed;
  }
  if (fd > 0x7FFF) {  // does not fit a 16-bit handle
    close(fd);
    Fail(regs, DOS_TOO_MANY_OPEN);
    return existed;
  }
  RememberHandle(fd);
  if (made) NoteCreatedFile(fd);
  if (writing) NoteWriter(fd, made ? nullptr : &info);
  else StartReadAhead(fd, info);
  regs.ax = static_cast<WORD>(fd);
  Succeed(regs);
  return existed;
}

mode_t ModeFor(WORD attributes) { return (attributes & 0x01) ? 0444 : 0666; }

bool CheckHandle(DosRegs& regs) {
  if (IsOurHandle(regs.bx)) return true;
  Fail(regs, DOS_INVALID_HANDLE);
  return false;
}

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

// 716Ch: BX open mode (access in bits 0-2), CX attributes, DX action (low nibble: 0 fail
// if it exists, 1 open, 2 truncate; 0x10 create when missing), DS:SI name. Answers the
// handle in AX and the action taken in CX (1 opened, 2 created, 3 replaced).
void DosLongOpen(DosRegs& regs) {
  int access = regs.bx & 0x07;
  int exists = regs.dx & 0x0F;
  bool create = regs.dx & 0x10;
  if (access > 2 || exists > 2 || (exists == 0 && !create)) return Fail(regs, DOS_INVALID_FUNCTION);
  if (exists == 2 && access == 0) return Fail(regs, DOS_INVALID_ACCESS);
  int creation = (create ? O_CREAT : 0) | (exists == 0 ? O_EXCL : 0) | (exists == 2 ? O_TRUNC : 0);
  bool existed = OpenFile(regs, static_cast<const char*>(regs.ds), access, creation, ModeFor(regs.cx));
  if (!regs.carry) regs.cx = !existed ? 2 : exists == 2 ? 3 : 1;
}

// 3Ch: create or truncate for reading and writing.
void DosCreate(DosRegs& regs) {
  OpenFile(regs, static_cast<const char*>(regs.ds), 2, O_CREAT | O_TRUNC, ModeFor(regs.cx));
}

// 3Dh: AL access mode (bits 0-2; the sharing bits have no meaning here).
void DosOpen(DosRegs& regs) {
  int access = regs.ax & 0x07;
  if (access > 2) return Fail(regs, DOS_INVALID_ACCESS);
  OpenFile(regs, static_cast<const char*>(regs.ds), access, 0, 0);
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

// 5700h get, 5701h set: CX time, DX date, packed, as local time. An impossible date or
// time is refused and leaves the file as it was.
void DosFileTime(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  if ((regs.ax & 0xFF) == 0) {
    struct stat info {};
    if (fstat(regs.bx, &info) != 0) return Fail(regs, DOS_INVALID_HANDLE);
    tm local{};
    localtime_r(&info.st_mtime, &local);
    int year = local.tm_year + 1900 - 1980;
    if (year < 0) year = 0;
    if (year > 127) year = 127;
    regs.dx = static_cast<WORD>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    regs.cx = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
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
