// The open service over POSIX. A DOS handle is the file descriptor
// itself; files are opened close-on-exec, so a program started afterwards inherits none.
//
// An open that may write (create, truncate, write access) goes through the path anchor
// (path_anchor.cpp), never follows a link as its final component, and accepts only a
// regular file: a FIFO or device planted under the name is refused rather than written
// to or waited on. A file opened for reading only is read ahead (file_buffers.cpp).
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

// Opens name with the given access (0 read, 1 write, 2 both) and POSIX creation flags.
//
// A creation first tries O_EXCL: a file made that way is a new regular file and needs no
// further look. Only a name that exists already is opened as it is and checked with fstat.
// O_NONBLOCK keeps an open of a planted FIFO from waiting; it has no effect on the regular
// files that are all a writing open accepts, so it stays set.
dos_services::Opened Open(const char* name, int access, int creation, mode_t mode) {
  dos_services::Opened result;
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
        result.error = code;
        return result;
      }
    } else {
      split.leaf = SystemPath(name);
    }
    if (split.leaf.empty()) {
      result.error = DOS_FILE_NOT_FOUND;
      return result;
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
          result.error = DosCodeFor(errno, split.dirFd, leaf);
          return result;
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
      result.error = DosCodeFor(err, split.dirFd, split.leaf.c_str());
      return result;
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
      result.error = DOS_TOO_MANY_OPEN;
      return result;
    }
    fd = moved;
  }
  struct stat info {};
  if (!made && (fstat(fd, &info) != 0 || (writing && !S_ISREG(info.st_mode)) || S_ISDIR(info.st_mode))) {
    close(fd);
    result.error = DOS_ACCESS_DENIED;
    return result;
  }
  if (fd > 0x7FFF) {  // does not fit a 16-bit handle
    close(fd);
    result.error = DOS_TOO_MANY_OPEN;
    return result;
  }
  RememberHandle(fd);
  if (made) NoteCreatedFile(fd);
  if (writing) NoteWriter(fd, made ? nullptr : &info);
  else StartReadAhead(fd, info);
  result.handle = static_cast<WORD>(fd);
  result.existed = existed;
  return result;
}

}  // namespace

dos_services::Opened OpenFile(const dos_services::OpenRequest& request) {
  using dos_services::WhenExists;
  int creation = (request.create ? O_CREAT : 0) | (request.exists == WhenExists::Fail ? O_EXCL : 0) |
                 (request.exists == WhenExists::Truncate ? O_TRUNC : 0);
  return Open(request.name, request.access, creation, request.readOnly ? 0444 : 0666);
}

}  // namespace posix
