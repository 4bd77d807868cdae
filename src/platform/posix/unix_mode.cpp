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
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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
struct Identity {
  dev_t device;
  ino_t inode;
};
std::vector<Identity> created;
bool createdSorted = true;

int CompareIdentities(const void* left, const void* right) {
  const auto& a = *static_cast<const Identity*>(left);
  const auto& b = *static_cast<const Identity*>(right);
  if (a.device != b.device) return a.device < b.device ? -1 : 1;
  return a.inode < b.inode ? -1 : a.inode > b.inode ? 1 : 0;
}

bool IdentityBefore(const Identity& a, const Identity& b) { return CompareIdentities(&a, &b) < 0; }

bool WasCreated(const struct stat& info) {
  if (!createdSorted) {
    qsort(created.data(), created.size(), sizeof(Identity), CompareIdentities);
    createdSorted = true;
  }
  // Searched in place rather than with bsearch: one function fewer for the loader to bind.
  Identity identity{info.st_dev, info.st_ino};
  return std::binary_search(created.begin(), created.end(), identity, IdentityBefore);
}

// The process's umask, which can only be read by setting it; it is put back at once.
mode_t Umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// True when target (size bytes), read from a link that has folders folders between it and
// the anchor, names a place inside the anchor: relative, its ".." components all at the
// start (so they climb real folders, the link's own, never a link made by the archive) and
// no more of them than there are folders to climb.
bool StaysInside(const char* target, size_t size, int folders) {
  if (size == 0 || target[0] == '/' || memchr(target, '\0', size)) return false;
  int ups = 0;
  bool named = false;
  for (const char* part = target; part < target + size;) {
    const char* end = static_cast<const char*>(memchr(part, '/', static_cast<size_t>(target + size - part)));
    if (!end) end = target + size;
    size_t length = static_cast<size_t>(end - part);
    if (length == 2 && part[0] == '.' && part[1] == '.') {
      if (named || ++ups > folders) return false;
    } else if (length != 0 && !(length == 1 && part[0] == '.')) {
      named = true;
    }
    part = end + 1;
  }
  return true;
}

// Replaces the file leaf in dirFd, open as fd with size bytes, by a link to what it holds.
void MakeLink(int fd, off_t size, const SplitPath& split, int folders) {
  if (size <= 0 || size > LONGEST_TARGET) return;
  char target[LONGEST_TARGET + 1];
  if (pread(fd, target, static_cast<size_t>(size), 0) != size) return;
  if (!StaysInside(target, static_cast<size_t>(size), folders)) return;
  target[size] = '\0';
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char fresh[48];
    snprintf(fresh, sizeof fresh, ".sfx-link-%d-%u", static_cast<int>(getpid()), ++counter);
    if (symlinkat(target, split.dirFd, fresh) != 0) {
      if (errno == EEXIST) continue;
      return;
    }
    if (renameat(split.dirFd, fresh, split.dirFd, split.leaf.c_str()) != 0) unlinkat(split.dirFd, fresh, 0);
    return;
  }
}

}  // namespace

void NoteCreatedFile(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return;
  created.push_back(Identity{info.st_dev, info.st_ino});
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
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && WasCreated(info)) {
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
