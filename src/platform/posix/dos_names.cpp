// The name and folder services over POSIX: folders, finds, path forms, drives and the
// volume query.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/dos_services.h"
#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"

namespace posix {

namespace {

constexpr BYTE ATTR_READ_ONLY = 0x01;
constexpr BYTE ATTR_DIRECTORY = 0x10;
constexpr BYTE ATTR_ARCHIVE = 0x20;

struct Found {
  char name[256];  // NAME_MAX and its NUL
  BYTE attributes;
  struct stat info;
};

// What a directory entry looks like to a DOS search, from what lstat found (info) for the
// name at dirFd/path. A link is reported as what it points to, or as a plain file when it
// points nowhere, so that every name that exists is found. Names are bytes: a leading dot
// does not make a file hidden here.
void Describe(int dirFd, const char* path, const char* name, const struct stat& info, Found& out) {
  CopyOut(name, out.name, sizeof out.name);
  out.attributes = ATTR_ARCHIVE;
  out.info = info;
  if (S_ISLNK(info.st_mode)) {
    struct stat target {};
    if (fstatat(dirFd, path, &target, 0) == 0) out.info = target;
  }
  mode_t mode = out.info.st_mode;
  if (S_ISDIR(mode)) out.attributes = ATTR_DIRECTORY;
  else if (!(mode & 0222)) out.attributes |= ATTR_READ_ONLY;
}

// The folder of path, whose last '/' is at slash.
std::string FolderOf(const std::string& path, size_t slash) {
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool IsFolder(const std::string& folder) {
  struct stat info {};
  return fstatat(AT_FDCWD, folder.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// The entry at path. Returns 0 or the DOS code.
//
// '*' and '?' are characters of a name here like any other, and names are not patterns:
// a search is for the exact name (a pattern could not tell "a*" from "abc", and the
// question whether a file exists would be answered by another file).
//
// A plain name is looked up once: when it is found its folder exists. Only a name not
// found costs a second look, to tell a missing file (2) from a missing folder (3); in a
// folder the path anchor holds open, the name is looked up there and the folder is known;
// in one that this layer made, a name it has not made there needs no look at all, nor a
// path through a folder it has not made there.
WORD LookUp(const char* dosPath, Found& out) {
  std::string path = SystemPath(dosPath);
  size_t slash = path.rfind('/');
  const char* leaf = path.c_str() + (slash + 1);  // the whole path when it has no '/'
  if (*leaf == '\0') return IsFolder(FolderOf(path, slash)) ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
  int dirFd = AT_FDCWD;
  bool knownAbsent = false;
  const char* name = AnchoredFolder(path.c_str(), dirFd, knownAbsent);
  if (knownAbsent) return DOS_FILE_NOT_FOUND;
  if (!name) {
    if (FolderKnownAbsent(path.c_str())) return DOS_PATH_NOT_FOUND;
    name = path.c_str();
  }
  struct stat info {};
  if (fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (dirFd != AT_FDCWD) return DOS_FILE_NOT_FOUND;
    return IsFolder(FolderOf(path, slash)) ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
  }
  Describe(dirFd, name, leaf, info, out);
  return 0;
}

// A file time of the long-name find: 100 ns units since 1601.
uint64_t FileTime(const timespec& t) {
  return (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(t.tv_nsec) / 100;
}

}  // namespace

// Through the path anchor, so no folder is made through a link.
WORD MakeFolder(const char* path) {
  for (int attempt = 0;; ++attempt) {
    SplitPath split;
    if (WORD code = ResolveForWriting(path, split)) return code;
    if (split.leaf.empty()) return DOS_PATH_NOT_FOUND;
    if (mkdirat(split.dirFd, split.leaf.c_str(), 0777) == 0) {
      NoteMadeName(split.dirFd, split.leaf);
      NoteMadeForCleanup(split.dirFd, split.leaf, path);
      KeepMadeFolder(split.dirFd, split.leaf);
      return 0;
    }
    int err = errno;
    if (err == ENOENT && split.reused && attempt == 0) {
      ForgetAnchoredFolders();  // a kept folder was removed: walk once more
      continue;
    }
    return err == ENOENT ? DOS_PATH_NOT_FOUND : DosCodeFor(err, split.dirFd, split.leaf.c_str());
  }
}

WORD ChangeFolder(const char* path) { return chdir(SystemPath(path).c_str()) == 0 ? 0 : DOS_PATH_NOT_FOUND; }

WORD FindFirst(const char* path, dos_services::Found& answer) {
  Found found{};
  if (WORD code = LookUp(path, found)) return code;
  answer = dos_services::Found{found.attributes, FileTime(found.info.st_ctim), FileTime(found.info.st_atim),
                               FileTime(found.info.st_mtim), static_cast<uint64_t>(found.info.st_size), 0, 0,
                               found.name};
  PackedTime(found.info.st_mtime, answer.date, answer.time);
  return 0;
}

// A name here has one form only.
std::string OtherPathForm(const char*, bool) { return std::string(); }

// This system has no drives; the current folder stays as it is.
void SelectDrive(WORD) {}

// Every root supports long names, keeps their case and tells it apart.
WORD VolumeInfo(const char*, dos_services::Volume& volume) {
  volume.fileSystem = "POSIX";
  volume.flags = 0x4003;
  volume.longestName = 255;
  return 0;
}

}  // namespace posix
