// DOS3Call: the DOS services over POSIX, and the pieces every function shares.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"
#include "platform/seam.h"

namespace posix {

std::string SystemPath(const char* dosName) {
  std::string path = dosName ? dosName : "";
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string OemPath(const std::string& systemName) {
  std::string path = systemName;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

WORD DosCodeFor(int err, int dirFd, const std::string& leaf) {
  switch (err) {
    case ENOENT: {
      // DOS tells a missing file (2) from a missing folder on the way (3).
      size_t slash = leaf.find_last_of('/');
      if (slash == std::string::npos) return DOS_FILE_NOT_FOUND;
      std::string parent = slash == 0 ? "/" : leaf.substr(0, slash);
      struct stat info {};
      if (fstatat(dirFd, parent.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode)) return DOS_FILE_NOT_FOUND;
      return DOS_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
      return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return DOS_TOO_MANY_OPEN;
    case EBADF:
      return DOS_INVALID_HANDLE;
    default:  // EACCES, EPERM, EEXIST, EISDIR, ELOOP, EROFS, ENXIO, ...
      return DOS_ACCESS_DENIED;
  }
}

SplitPath::SplitPath() : dirFd(AT_FDCWD) {}
SplitPath::~SplitPath() {
  if (dirFd >= 0 && !borrowed) close(dirFd);
}

namespace {
// One byte a descriptor, not std::vector<bool>: its bit-packed resize alone is larger
// than all of this.
std::vector<unsigned char>& OpenHandles() {
  static std::vector<unsigned char> handles;
  return handles;
}
}  // namespace

void RememberHandle(int fd) {
  auto& handles = OpenHandles();
  if (static_cast<size_t>(fd) >= handles.size()) handles.resize(static_cast<size_t>(fd) + 1);
  handles[static_cast<size_t>(fd)] = 1;
}

void ForgetHandle(int fd) {
  if (fd >= 0 && static_cast<size_t>(fd) < OpenHandles().size()) OpenHandles()[static_cast<size_t>(fd)] = 0;
}

bool IsOurHandle(int fd) {
  return fd >= 0 && static_cast<size_t>(fd) < OpenHandles().size() && OpenHandles()[static_cast<size_t>(fd)] != 0;
}

}  // namespace posix

using namespace posix;

void DOS3Call(DosRegs& regs) {
  if (PlatformSeam* seam = CurrentSeam()) {
    seam->dosCalls.push_back(regs.ax);
    if (seam->dos && seam->dos(regs)) return;
  }
  BYTE function = static_cast<BYTE>(regs.ax >> 8);
  BYTE sub = static_cast<BYTE>(regs.ax & 0xFF);
  switch (function) {
    case 0x0E: return DosSelectDrive(regs);
    case 0x1A: return DosSetDta(regs);
    case 0x2F: return DosGetDta(regs);
    case 0x39: return DosMakeDir(regs);
    case 0x3B: return DosChangeDir(regs);
    case 0x3C: return DosCreate(regs);
    case 0x3D: return DosOpen(regs);
    case 0x3E: return DosClose(regs);
    case 0x3F: return DosRead(regs);
    case 0x40: return DosWrite(regs);
    case 0x42: return DosSeek(regs);
    case 0x4E: return DosFindFirst(regs);
    case 0x57:
      if (sub <= 1) return DosFileTime(regs);
      return Fail(regs, DOS_INVALID_FUNCTION);
    case 0x71:
      switch (sub) {
        case 0x39: return DosMakeDir(regs);
        case 0x3B: return DosChangeDir(regs);
        case 0x4E: return DosLongFindFirst(regs);
        case 0x60: return DosPathForm(regs);
        case 0x6C: return DosLongOpen(regs);
        case 0xA0: return DosVolumeInfo(regs);
        case 0xA1: return DosLongFindClose(regs);
        default: return Fail(regs, DOS_UNSUPPORTED);
      }
    default:
      return Fail(regs, DOS_INVALID_FUNCTION);
  }
}
