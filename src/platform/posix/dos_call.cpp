// DOS3Call over POSIX: the system's table of services, and the pieces they share.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"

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

WORD DosCodeFor(int err, int dirFd, const char* leaf) {
  switch (err) {
    case ENOENT: {
      // DOS tells a missing file (2) from a missing folder on the way (3).
      // Searched as a view rather than with strrchr: one function fewer for the loader to bind.
      size_t slash = std::string_view(leaf).rfind('/');
      if (slash == std::string_view::npos) return DOS_FILE_NOT_FOUND;
      std::string parent(leaf, slash == 0 ? 1 : slash);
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
// The descriptors opened through the DOS services: a flag for each, indexed by it.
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

namespace {

const dos_services::SystemFiles files = {
    posix::OwnsHandle,    posix::OpenFile,      file_buffers::Close, file_buffers::Read,
    file_buffers::Write,  posix::SetFileLength, posix::SeekFile,     posix::GetFileTime,
    posix::SetFileTime,   posix::MakeFolder,    posix::ChangeFolder, posix::FindFirst,
    posix::OtherPathForm, posix::SelectDrive,   posix::VolumeInfo,
};

}  // namespace

void DOS3Call(DosRegs& regs) { dos_services::Answer(files, regs); }
