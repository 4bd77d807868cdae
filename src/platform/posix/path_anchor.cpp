// The path anchor: below the target folder, files are created only through real folders.
//
// Output goes into a folder that other users may be able to write to (TEMP by default).
// A link planted there must not redirect a write elsewhere, so for a path below the
// anchor every folder component is opened with O_NOFOLLOW|O_DIRECTORY, starting from the
// anchor itself, and the caller opens the final component with O_NOFOLLOW relative to the
// last folder reached. The anchor and the folders above it may be links: the user chose
// them. A ".." below the anchor would leave it and is refused too.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"

namespace {

std::string anchor;  // normalised: single '/', no trailing '/' (except the root)

std::string Normalised(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The components of path below the anchor, or false when path is not below it.
bool BelowAnchor(const std::string& path, std::vector<std::string>& parts) {
  if (anchor.empty()) return false;
  std::string p = Normalised(path);
  size_t n = anchor.size();
  if (p.compare(0, n, anchor) != 0) return false;
  size_t start;
  if (anchor == "/") start = 1;
  else if (p.size() > n && p[n] == '/') start = n + 1;
  else return false;
  if (start >= p.size()) return false;  // the anchor itself
  while (start < p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    parts.push_back(p.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

}  // namespace

void SetPathAnchor(const char* oemFolder) {
  anchor = Normalised(posix::SystemPath(oemFolder));
}

namespace posix {

WORD ResolveForWriting(const char* dosName, SplitPath& out) {
  std::string path = SystemPath(dosName);
  std::vector<std::string> parts;
  if (!BelowAnchor(path, parts)) {
    out.leaf = path;
    return 0;
  }
  int fd = open(anchor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? DOS_PATH_NOT_FOUND : DosCodeFor(errno, AT_FDCWD, anchor);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      close(fd);
      return DOS_ACCESS_DENIED;
    }
    int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      int err = errno;
      struct stat info {};
      WORD code = DOS_PATH_NOT_FOUND;
      if (fstatat(fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        code = DOS_ACCESS_DENIED;
      else if (err != ENOENT && err != ENOTDIR && err != ELOOP)
        code = DosCodeFor(err, fd, part);
      close(fd);
      return code;
    }
    close(fd);
    fd = next;
  }
  if (parts.back() == "..") {
    close(fd);
    return DOS_ACCESS_DENIED;
  }
  out.dirFd = fd;
  out.leaf = parts.back();
  return 0;
}

}  // namespace posix
