// The path anchor: below the target folder, files are created only through real folders.
//
// Output goes into a folder that other users may be able to write to (TEMP by default).
// A link planted there must not redirect a write elsewhere, so for a path below the
// anchor every folder component is opened with O_NOFOLLOW|O_DIRECTORY, starting from the
// anchor itself, and the caller opens the final component with O_NOFOLLOW relative to the
// last folder reached. The anchor and the folders above it may be links: the user chose
// them. A ".." below the anchor would leave it and is refused too.
//
// The folders reached are kept open as a chain (the anchor, then one descriptor per
// component of the last folder path), so that the entries of one folder cost no walk and
// a neighbouring folder costs only the components that differ. A kept descriptor is the
// real folder that was opened without following a link: swapping its name for a link
// afterwards cannot redirect it. A folder removed since it was opened makes creations in
// it fail with ENOENT; callers then forget the chain and walk afresh once. Setting the
// anchor (at the start and the end of every pass) closes the chain.
//
// The chain also remembers which of its folders this layer made itself, and the names it
// has made in each folder. A folder made here began empty, so a name not made in it since
// is not there: the question whether a file exists, asked before every file is created,
// is answered without a look. Another process that puts a file into such a folder in the
// meantime is met by the creation, which never writes into a file that is there; the
// answer is no less current than a look taken just before the creation would be. What
// is forgotten with the chain is looked up again.
//
// A folder below the anchor must also belong to the user who runs the program, to root,
// or to the owner of the anchor: a folder that someone else made there (in a shared
// folder, say) would let that someone rename the files written into it and put others in
// their place before they are used. Such a folder is refused like a link.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"

namespace {

std::string anchor;  // normalised: single '/', no trailing '/' (except the root)

// The open chain: fds[0] the anchor, fds[i + 1] the folder parts[0..i] below it.
std::vector<std::string> chainParts;
std::vector<int> chainFds;
// Per kept folder (parallel to chainFds): whether this layer made it since the anchor was
// set, and the names (files and folders) it has made in it since.
std::vector<bool> chainMadeHere;
std::vector<std::set<std::string, std::less<>>> chainMadeNames;
uid_t anchorOwner;  // of chainFds[0]
uid_t runningUser;  // read when the anchor is opened

// Whether files may be made in the folder open as fd: see the owners above.
bool TrustedOwner(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  return info.st_uid == runningUser || info.st_uid == 0 || info.st_uid == anchorOwner;
}

std::string Normalised(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The components of path below the anchor, or false when path is not below it. The views
// point into one buffer that stays as it is until the next call.
bool BelowAnchor(const std::string& path, std::vector<std::string_view>& parts) {
  static std::string p;  // its capacity is kept from call to call
  parts.clear();
  if (anchor.empty()) return false;
  p.clear();
  for (char c : path) {
    if (c == '/' && !p.empty() && p.back() == '/') continue;
    p += c;
  }
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t n = anchor.size();
  if (p.compare(0, n, anchor) != 0) return false;
  size_t start;
  if (anchor == "/") start = 1;
  else if (p.size() > n && p[n] == '/') start = n + 1;
  else return false;
  if (start >= p.size()) return false;  // the anchor itself
  std::string_view rest(p);
  while (start < p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    parts.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// Keeps the anchor and the first folders of the chain below it.
void TrimChain(size_t folders) {
  while (chainParts.size() > folders) {
    close(chainFds.back());
    chainFds.pop_back();
    chainParts.pop_back();
    chainMadeHere.pop_back();
    chainMadeNames.pop_back();
  }
}

// Walks parts (the last one is the leaf) from the kept chain, opening what differs.
WORD Resolve(const std::vector<std::string_view>& parts, posix::SplitPath& out) {
  using namespace posix;
  if (chainFds.empty()) {
    int fd = open(anchor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? DOS_PATH_NOT_FOUND : DosCodeFor(errno, AT_FDCWD, anchor);
    struct stat info {};
    runningUser = geteuid();
    anchorOwner = fstat(fd, &info) == 0 ? info.st_uid : runningUser;
    chainFds.push_back(fd);
    chainMadeHere.assign(1, false);
    chainMadeNames.assign(1, {});
  }
  size_t depth = 0;  // folders of the chain this path has reached
  bool diverged = false;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") return DOS_ACCESS_DENIED;
    if (!diverged && depth < chainParts.size() && chainParts[depth] == part) {
      ++depth;
      continue;
    }
    if (!diverged) {
      TrimChain(depth);
      diverged = true;
    }
    int fd = chainFds.back();
    std::string name(part);
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      int err = errno;
      struct stat info {};
      WORD code = DOS_PATH_NOT_FOUND;
      if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        code = DOS_ACCESS_DENIED;
      else if (err != ENOENT && err != ENOTDIR && err != ELOOP)
        code = DosCodeFor(err, fd, name);
      return code;
    }
    if (!TrustedOwner(next)) {
      close(next);
      return DOS_ACCESS_DENIED;
    }
    bool madeHere = chainMadeNames.back().count(name) != 0;
    chainFds.push_back(next);
    chainParts.push_back(std::move(name));
    chainMadeHere.push_back(madeHere);
    chainMadeNames.emplace_back();
    ++depth;
  }
  if (parts.back() == "..") return DOS_ACCESS_DENIED;
  out.dirFd = chainFds[depth];
  out.borrowed = true;
  out.leaf = parts.back();
  return 0;
}

}  // namespace

void SetPathAnchor(const char* oemFolder) {
  posix::ForgetAnchoredFolders();
  posix::ForgetCreatedFiles();
  anchor = Normalised(posix::SystemPath(oemFolder));
}

namespace posix {

void ForgetAnchoredFolders() {
  TrimChain(0);
  if (!chainFds.empty()) close(chainFds.front());
  chainFds.clear();
  chainMadeHere.clear();
  chainMadeNames.clear();
}

void NoteMadeName(int dirFd, const std::string& leaf) {
  for (size_t i = chainFds.size(); i-- > 0;) {
    if (chainFds[i] != dirFd) continue;
    chainMadeNames[i].insert(leaf);
    return;
  }
}

int AnchoredFolder(const std::string& path, std::string& leaf, bool* knownAbsent) {
  static std::vector<std::string_view> parts;
  if (chainFds.empty() || !BelowAnchor(path, parts) || parts.size() > chainParts.size() + 1) return -1;
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (parts[i] != chainParts[i]) return -1;
  if (parts.back() == "." || parts.back() == "..") return -1;
  leaf = parts.back();
  size_t level = parts.size() - 1;
  if (knownAbsent)
    *knownAbsent = chainMadeHere[level] && chainMadeNames[level].count(parts.back()) == 0;
  return chainFds[level];
}

bool FolderKnownAbsent(const std::string& path) {
  static std::vector<std::string_view> parts;
  if (chainFds.empty() || !BelowAnchor(path, parts)) return false;
  size_t level = 0;  // the deepest kept folder on the path's way
  while (level + 1 < parts.size() && level < chainParts.size() && parts[level] == chainParts[level])
    ++level;
  if (level + 1 >= parts.size()) return false;  // the path's own folder is kept
  std::string_view next = parts[level];
  if (next == "." || next == "..") return false;
  return chainMadeHere[level] && chainMadeNames[level].count(next) == 0;
}

int FoldersBelowAnchor(const std::string& path) {
  static std::vector<std::string_view> parts;
  if (!BelowAnchor(path, parts)) return -1;
  int folders = 0;
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (parts[i] != ".") ++folders;
  return folders;
}

WORD ResolveForWriting(const char* dosName, SplitPath& out) {
  std::string path = SystemPath(dosName);
  static std::vector<std::string_view> parts;
  if (!BelowAnchor(path, parts)) {
    out.leaf = path;
    return 0;
  }
  out.reused = !chainFds.empty();
  WORD code = Resolve(parts, out);
  if (code == DOS_PATH_NOT_FOUND && out.reused) {
    // A kept folder may have been removed since: walk once more from the anchor.
    ForgetAnchoredFolders();
    out.reused = false;
    code = Resolve(parts, out);
  }
  return code;
}

}  // namespace posix
