// ApplyUnixMode: execute bits and symbolic links of entries made on Unix, on the files that
// the current pass created.
//
// An entry's mode is known only at its central header, after every file of the pass has
// been written and closed. By then the name may lead somewhere else: a file passed over
// (the user kept the old one), a file that someone replaced meanwhile. So the layer keeps
// the identity (device and inode) of every file it created since the anchor was set, and
// a mode is applied only through a descriptor opened without following links whose file
// is one of them: a name swapped afterwards cannot redirect the change.
//
// A link entry's file holds the link's target. The link replaces the file in one rename,
// from a link made under a fresh name beside it, so the name is never missing or open to
// someone else's file in between.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"

namespace posix {

namespace {

constexpr WORD MODE_TYPE = 0170000;
constexpr WORD MODE_LINK = 0120000;
constexpr WORD MODE_EXECUTE = 0111;
constexpr off_t LONGEST_TARGET = 4095;  // PATH_MAX less its NUL

// Noted once per file made, looked up only for the entries that carry a mode, after the
// files are written: appended as they come, sorted at the first look after a change.
using Identity = std::pair<dev_t, ino_t>;
std::vector<Identity> created;
bool createdSorted = true;

bool WasCreated(const Identity& identity) {
  if (!createdSorted) {
    std::sort(created.begin(), created.end());
    created.erase(std::unique(created.begin(), created.end()), created.end());
    createdSorted = true;
  }
  return std::binary_search(created.begin(), created.end(), identity);
}

// The process's umask, which can only be read by setting it; it is put back at once.
mode_t Umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// True when target, read from a link that has folders folders between it and the anchor,
// names a place inside the anchor: relative, its ".." components all at the start (so
// they climb real folders, the link's own, never a link made by the archive) and no more
// of them than there are folders to climb.
bool StaysInside(const std::string& target, int folders) {
  if (target.empty() || target[0] == '/' || target.find('\0') != std::string::npos) return false;
  int ups = 0;
  bool named = false;
  size_t start = 0;
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    std::string part = target.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (named || ++ups > folders) return false;
    } else {
      named = true;
    }
  }
  return true;
}

// Replaces the file leaf in dirFd, open as fd with size bytes, by a link to what it holds.
void MakeLink(int fd, off_t size, const SplitPath& split, int folders) {
  if (size <= 0 || size > LONGEST_TARGET) return;
  std::string target(static_cast<size_t>(size), '\0');
  if (pread(fd, target.data(), target.size(), 0) != size) return;
  if (!StaysInside(target, folders)) return;
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string fresh = ".sfx-link-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    if (symlinkat(target.c_str(), split.dirFd, fresh.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return;
    }
    if (renameat(split.dirFd, fresh.c_str(), split.dirFd, split.leaf.c_str()) != 0)
      unlinkat(split.dirFd, fresh.c_str(), 0);
    return;
  }
}

}  // namespace

void NoteCreatedFile(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return;
  created.push_back({info.st_dev, info.st_ino});
  createdSorted = false;
}

void ForgetCreatedFiles() {
  created.clear();
  createdSorted = true;
}

}  // namespace posix

using namespace posix;

void ApplyUnixMode(const char* oemPath, WORD mode) {
  bool link = (mode & MODE_TYPE) == MODE_LINK;
  if (created.empty() || (!link && !(mode & MODE_EXECUTE))) return;
  SplitPath split;
  if (ResolveForWriting(oemPath, split) != 0 || split.leaf.empty()) return;
  int fd = openat(split.dirFd, split.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && WasCreated({info.st_dev, info.st_ino})) {
    if (link) {
      int folders = FoldersBelowAnchor(oemPath);
      if (folders >= 0) MakeLink(fd, info.st_size, split, folders);
    } else {
      mode_t execute = static_cast<mode_t>(mode & MODE_EXECUTE) & ~Umask();
      if ((info.st_mode & execute) != execute) fchmod(fd, (info.st_mode & 0777) | execute);
    }
  }
  close(fd);
}
