// The DOS open and create functions over POSIX. A DOS handle is the file descriptor
// itself; files are opened close-on-exec, so a program started afterwards inherits none.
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
          Fail(regs, DosCodeFor(errno, split.dirFd, leaf));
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
      if (made) {
        NoteMadeName(split.dirFd, split.leaf);
        NoteMadeForCleanup(split.dirFd, split.leaf, name);
      }
      break;
    }
    err = errno;
    // A kept folder removed since, a file removed between the two opens, or a name made
    // again right after the old one was removed: once more.
    bool vanished = (err == ENOENT && (split.reused || (existed && (creation & O_CREAT)))) ||
                    (err == EEXIST && replacing);
    if (!vanished || attempt == 2) {
      Fail(regs, DosCodeFor(err, split.dirFd, split.leaf.c_str()));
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

}  // namespace

// 716Ch: BX open mode (access in bits 0-2), CX attributes, DX action (low nibble: 0 fail
// if it exists, 1 open, 2 truncate; 0x10 create when missing), DS:SI name. Answers the
// handle in AX and the action taken in CX (1 opened, 2 created, 3 replaced).
void DosLongOpen(DosRegs& regs) {
  dos_services::LongOpenRequest asked;
  if (!dos_services::ReadLongOpen(regs, &asked)) return;
  int creation = (asked.create ? O_CREAT : 0) | (asked.exists == 0 ? O_EXCL : 0) |
                 (asked.exists == 2 ? O_TRUNC : 0);
  bool existed =
      OpenFile(regs, static_cast<const char*>(regs.ds), asked.access, creation, ModeFor(regs.cx));
  if (!regs.carry) regs.cx = dos_services::LongOpenAction(asked, existed);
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

}  // namespace posix
