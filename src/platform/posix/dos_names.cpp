// The DOS name and folder functions over POSIX: folders, find first, the disk transfer
// area, path forms, drives and the volume query.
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
constexpr BYTE ATTR_HIDDEN = 0x02;
constexpr BYTE ATTR_SYSTEM = 0x04;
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

// Whether a search with these attributes admits what was found: every hidden, system or
// folder bit of the entry must be allowed, and every required bit present.
bool Admits(const Found& found, BYTE allowed, BYTE required) {
  BYTE special = found.attributes & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY);
  return (special & ~allowed) == 0 && (found.attributes & required) == required;
}

// The folder of path, whose last '/' is at slash.
std::string FolderOf(const std::string& path, size_t slash) {
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool IsFolder(const std::string& folder) {
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry at path, when the search attributes admit it. Returns 0 or the DOS code.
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
WORD FindFirst(const char* dosPath, BYTE allowed, BYTE required, Found& out) {
  std::string path = SystemPath(dosPath);
  if (path.empty()) return DOS_FILE_NOT_FOUND;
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
  return Admits(out, allowed, required) ? 0 : DOS_FILE_NOT_FOUND;
}

// A file time of the long-name find: 100 ns units since 1601.
uint64_t FileTime(const timespec& t) {
  return (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(t.tv_nsec) / 100;
}

// What a find answers of a file it found.
dos_services::Found InDosTerms(const Found& found) {
  dos_services::Found answer{found.attributes, FileTime(found.info.st_ctim), FileTime(found.info.st_atim),
                             FileTime(found.info.st_mtim), static_cast<uint64_t>(found.info.st_size), 0, 0};
  PackedTime(found.info.st_mtime, answer.date, answer.time);
  return answer;
}

}  // namespace

// 39h and 7139h: DS:DX path. Through the path anchor, so no folder is made through a link.
void DosMakeDir(DosRegs& regs) {
  for (int attempt = 0;; ++attempt) {
    SplitPath split;
    if (WORD code = ResolveForWriting(static_cast<const char*>(regs.ds), split)) return Fail(regs, code);
    if (split.leaf.empty()) return Fail(regs, DOS_PATH_NOT_FOUND);
    if (mkdirat(split.dirFd, split.leaf.c_str(), 0777) == 0) {
      NoteMadeName(split.dirFd, split.leaf);
      NoteMadeForCleanup(split.dirFd, split.leaf, static_cast<const char*>(regs.ds));
      return Succeed(regs);
    }
    int err = errno;
    if (err == ENOENT && split.reused && attempt == 0) {
      ForgetAnchoredFolders();  // a kept folder was removed: walk once more
      continue;
    }
    return Fail(regs, err == ENOENT ? DOS_PATH_NOT_FOUND : DosCodeFor(err, split.dirFd, split.leaf.c_str()));
  }
}

// 3Bh and 713Bh: DS:DX path.
void DosChangeDir(DosRegs& regs) {
  std::string path = SystemPath(static_cast<const char*>(regs.ds));
  if (path.empty() || chdir(path.c_str()) != 0) return Fail(regs, DOS_PATH_NOT_FOUND);
  Succeed(regs);
}

// 714Eh: CL allowed attributes, CH required ones, SI time format (0: 64-bit file times),
// DS:DX path, ES:DI the 318-byte find-data record. The search handle comes back in AX.
void DosLongFindFirst(DosRegs& regs) {
  Found found{};
  WORD code = FindFirst(static_cast<const char*>(regs.ds), static_cast<BYTE>(regs.cx),
                        static_cast<BYTE>(regs.cx >> 8), found);
  if (code) return Fail(regs, code == DOS_NO_MORE_FILES ? DOS_FILE_NOT_FOUND : code);
  if (char* name = dos_services::AnswerLongFind(regs, InDosTerms(found))) CopyOut(found.name, name, 260);
}

// 4Eh: CX attributes, DS:DX path; the 43-byte result goes into the disk transfer area.
void DosFindFirst(DosRegs& regs) {
  Found found{};
  BYTE allowed = static_cast<BYTE>(regs.cx);
  if (WORD code = FindFirst(static_cast<const char*>(regs.ds), allowed, 0, found)) return Fail(regs, code);
  CopyOut(found.name, dos_services::AnswerFind(regs, InDosTerms(found)), 13);
}

// 7160h: CL 1 short form, 2 long form; DS:SI path, ES:DI result of PATH_BYTES. A name here
// has one form only, so both answers are the path itself.
void DosPathForm(DosRegs& regs) {
  BYTE form = static_cast<BYTE>(regs.cx);
  if (form != 1 && form != 2) return Fail(regs, DOS_INVALID_FUNCTION);
  const char* path = static_cast<const char*>(regs.ds);
  char* result = static_cast<char*>(regs.es);
  if (!path || !result) return Fail(regs, DOS_PATH_NOT_FOUND);
  size_t n = strnlen(path, PATH_BYTES - 1);
  memmove(result, path, n);
  result[n] = '\0';
  Succeed(regs);
}

// 0Eh: this system has no drives; the current folder stays as it is.
void DosSelectDrive(DosRegs& regs) { Succeed(regs); }

// 71A0h: DS:DX root name, ES:DI file system name buffer of CX bytes. Every root supports
// long names: BX flags 0x4000 (long names) | 0x0002 (case kept) | 0x0001 (case matters),
// CX the longest name, DX the longest path.
void DosVolumeInfo(DosRegs& regs) {
  if (auto* name = static_cast<char*>(regs.es); name && regs.cx > 0)
    CopyOut("POSIX", name, regs.cx);
  regs.bx = 0x4003;
  regs.cx = 255;
  regs.dx = 260;
  Succeed(regs);
}

}  // namespace posix
