// The path anchor: below the target folder, files are created only through real folders.
//
// Output goes into a folder that other users may be able to write to (TEMP by default).
// A link planted there must not redirect a write elsewhere, so for a path below the
// anchor every folder component is opened with O_NOFOLLOW|O_DIRECTORY, starting from the
// anchor itself, and the caller opens the final component with O_NOFOLLOW relative to the
// last folder reached. A ".." below the anchor would leave it and is refused too.
//
// Above the anchor it depends on who named the folder. One that the user chose (typed,
// named on the command line, TEMP) is taken as it stands: the anchor and the folders
// above it may be links, and the anchor may belong to anyone. One that comes from the
// archive itself may be a name in a shared folder that another user made first, to swap
// what is written into it. So it is reached from the root (or the current folder)
// component by component without following links, but those of the running user or root;
// it must belong to the running user or root when it is there, and the folders above it
// that a pass makes are made the same way, each in a folder of the running user or root.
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

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"

namespace {

// The names this layer has made in one kept folder: a set with open addressing over one
// buffer of names. A pass may make thousands of files in one folder and asks about each,
// so a look must not grow with their number; nothing is ever taken out (the set goes with
// its folder).
class NameSet {
 public:
  bool Has(std::string_view name) const { return !slots_.empty() && slots_[Slot(name)] != 0; }
  void Add(std::string_view name);

 private:
  size_t Slot(std::string_view name) const;  // the slot holding name, or the free one for it
  std::string text_;           // the names, each followed by '\0'
  std::vector<size_t> slots_;  // 1 + a name's offset in text_, 0 when free; a power of two long
  size_t count_ = 0;
};

size_t NameSet::Slot(std::string_view name) const {
  size_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    size_t slot = slots_[i];
    if (slot == 0) return i;
    // A name holds no '\0', so a stored name that is shorter differs at its end.
    const char* stored = text_.data() + slot - 1;
    if (strncmp(stored, name.data(), name.size()) == 0 && stored[name.size()] == '\0') return i;
  }
}

void NameSet::Add(std::string_view name) {
  if ((count_ + 1) * 2 > slots_.size()) {  // at most half full: the probes stay short
    std::vector<size_t> old(slots_.size() < 16 ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (size_t slot : old)
      if (slot != 0) slots_[Slot(text_.data() + slot - 1)] = slot;
  }
  size_t& slot = slots_[Slot(name)];
  if (slot != 0) return;
  slot = text_.size() + 1;
  text_.append(name);
  text_.push_back('\0');
  ++count_;
}

// A folder of the open chain.
struct KeptFolder {
  int fd;
  bool madeHere;  // this layer made it since the anchor was set
  size_t end;     // chainPath up to here is its path below the anchor
  NameSet made;   // the names (files and folders) this layer has made in it since
};

std::string anchor;  // normalised: single '/', no trailing '/' (except the root)
bool anchorChosen;   // the user chose the anchor (see above)

// The open chain: chain[0] the anchor, chain[i] the folder of the first i components of
// chainPath, which holds each component followed by '/'.
std::vector<KeptFolder> chain;
std::string chainPath;
uid_t anchorOwner;  // of chain[0]
uid_t runningUser;  // read when the anchor is opened

// Whether files may be made in the folder open as fd: see the owners above.
bool TrustedOwner(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  return info.st_uid == runningUser || info.st_uid == 0 || info.st_uid == anchorOwner;
}

bool OfUserOrRoot(uid_t owner) { return owner == geteuid() || owner == 0; }

// Opens the folder path (normalised) for an anchor that the user did not choose: from the
// root, or from the current folder for a relative path, one component at a time without
// following links, except a link of the running user or root. out is the folder reached:
// the whole path (whole set), or the deepest folder of it that is there (the rest is
// missing). Returns 0 or the DOS code: 5 for a link of another user or a component that
// is no folder. What out holds must still be checked for its owner.
WORD OpenFolderFromTop(const std::string& path, int& out, bool& whole) {
  using namespace posix;
  bool absolute = !path.empty() && path[0] == '/';
  int fd = openat(AT_FDCWD, absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosCodeFor(errno, AT_FDCWD, ".");
  whole = true;
  for (size_t at = absolute ? 1 : 0; at < path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      int err = errno;
      struct stat info {};
      if (fstatat(fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        whole = false;  // from here on the folders are to be made
        break;
      }
      if (S_ISLNK(info.st_mode) && OfUserOrRoot(info.st_uid))
        next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (next < 0) {
        WORD code = S_ISLNK(info.st_mode) || err == ENOTDIR || err == ELOOP ? DOS_ACCESS_DENIED
                                                                           : DosCodeFor(err, fd, part.c_str());
        close(fd);
        return code;
      }
    }
    close(fd);
    fd = next;
  }
  out = fd;
  return 0;
}

// For an anchor that the user did not choose: the folder path (normalised) open in fd, when
// it is there whole and belongs to the running user or root. 3 when it is not all there,
// 5 when it is not to be trusted.
WORD OpenOwnFolder(const std::string& path, int& fd) {
  bool whole = false;
  if (WORD code = OpenFolderFromTop(path, fd, whole)) return code;
  struct stat info {};
  WORD code = 0;
  if (!whole) code = DOS_PATH_NOT_FOUND;
  else if (fstat(fd, &info) != 0 || !OfUserOrRoot(info.st_uid)) code = DOS_ACCESS_DENIED;
  if (code) {
    close(fd);
    fd = -1;
  }
  return code;
}

// path (either separator; null reads as empty) with '/' for '\', no '/' twice and none
// at the end (except the root).
void Normalise(const char* path, std::string& out) {
  size_t length = path ? strlen(path) : 0;
  out.resize(length);
  // Asked twice for every file (its look-up and its creation): a loop over plain bytes.
  char* to = out.data();
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    char c = path[i] == '\\' ? '/' : path[i];
    if (c == '/' && n != 0 && to[n - 1] == '/') continue;
    to[n++] = c;
  }
  while (n > 1 && to[n - 1] == '/') --n;
  out.resize(n);
}

// The part of path (either separator) below the anchor, normalised, or false when path is
// not below it. rel points into a buffer that stays as it is until the next call.
bool BelowAnchor(const char* path, std::string_view& rel) {
  static std::string p;  // its capacity is kept from call to call
  if (anchor.empty()) return false;
  Normalise(path, p);
  size_t n = anchor.size();
  if (p.compare(0, n, anchor) != 0) return false;
  size_t start;
  if (anchor == "/") start = 1;
  else if (p.size() > n && p[n] == '/') start = n + 1;
  else return false;
  if (start >= p.size()) return false;  // the anchor itself
  rel = std::string_view(p).substr(start);
  return true;
}

// Where the last component of rel starts: 0 when rel has no folder part.
size_t LeafStart(std::string_view rel) { return rel.rfind('/') + 1; }

// The component of rel from at up to the next '/', and at moved past that '/'.
std::string_view NextPart(std::string_view rel, size_t& at) {
  size_t end = rel.find('/', at);
  if (end == std::string_view::npos) end = rel.size();
  std::string_view part = rel.substr(at, end - at);
  at = end + 1;
  return part;
}

// The name of the kept folder chain[level + 1] in chain[level].
std::string_view KeptPart(size_t level) {
  size_t start = chain[level].end;
  return std::string_view(chainPath).substr(start, chain[level + 1].end - start - 1);
}

// Keeps the anchor and the first folders of the chain below it.
void TrimChain(size_t folders) {
  while (chain.size() > folders + 1) {
    close(chain.back().fd);
    chain.pop_back();
  }
  chainPath.resize(chain.back().end);
}

// Adds the folder open as fd to the chain; its name has just been appended to chainPath.
void Keep(int fd, bool madeHere) {
  KeptFolder& folder = chain.emplace_back();
  folder.fd = fd;
  folder.madeHere = madeHere;
  folder.end = chainPath.size();
}

// Walks rel (its last component is the leaf) from the kept chain, opening what differs.
WORD Resolve(std::string_view rel, posix::SplitPath& out) {
  using namespace posix;
  if (chain.empty()) {
    int fd = -1;
    if (!anchorChosen) {
      if (WORD code = OpenOwnFolder(anchor, fd)) return code;
    } else {
      fd = openat(AT_FDCWD, anchor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return errno == ENOENT ? DOS_PATH_NOT_FOUND : DosCodeFor(errno, AT_FDCWD, anchor.c_str());
    }
    struct stat info {};
    runningUser = geteuid();
    anchorOwner = fstat(fd, &info) == 0 ? info.st_uid : runningUser;
    chainPath.clear();
    Keep(fd, false);
  }
  size_t depth = 0;  // folders of the chain this path has reached
  bool diverged = false;
  size_t leafStart = LeafStart(rel);
  for (size_t at = 0; at < leafStart;) {
    std::string_view part = NextPart(rel, at);
    if (part == ".") continue;
    if (part == "..") return DOS_ACCESS_DENIED;
    if (!diverged && depth + 1 < chain.size() && KeptPart(depth) == part) {
      ++depth;
      continue;
    }
    if (!diverged) {
      TrimChain(depth);
      diverged = true;
    }
    int fd = chain.back().fd;
    // The name goes where the chain keeps it, and there it ends in the '\0' that the
    // calls need until the '/' behind it is added.
    size_t start = chainPath.size();
    chainPath.append(part);
    const char* name = chainPath.c_str() + start;
    int next = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    WORD code = 0;
    if (next < 0) {
      int err = errno;
      struct stat info {};
      code = DOS_PATH_NOT_FOUND;
      if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        code = DOS_ACCESS_DENIED;
      else if (err != ENOENT && err != ENOTDIR && err != ELOOP)
        code = DosCodeFor(err, fd, name);
    } else if (!TrustedOwner(next)) {
      close(next);
      code = DOS_ACCESS_DENIED;
    }
    if (code != 0) {
      chainPath.resize(start);
      return code;
    }
    chainPath.push_back('/');
    Keep(next, chain.back().made.Has(part));
    ++depth;
  }
  std::string_view leaf = rel.substr(leafStart);
  if (leaf == "..") return DOS_ACCESS_DENIED;
  out.dirFd = chain[depth].fd;
  out.borrowed = true;
  out.leaf = leaf;
  return 0;
}

}  // namespace

BOOL SetPathAnchor(const char* oemFolder, BOOL chosenByUser) {
  posix::ForgetAnchoredFolders();
  posix::ForgetCreatedFiles();
  Normalise(oemFolder, anchor);
  anchorChosen = chosenByUser != 0;
  if (anchorChosen || anchor.empty()) return TRUE;
  // The folder, or the deepest one of its path that is there (where the pass makes the
  // rest), must be the running user's or root's, and reached through no link of another.
  int fd = -1;
  bool whole = false;
  if (OpenFolderFromTop(anchor, fd, whole) == DOS_ACCESS_DENIED) return FALSE;
  if (fd < 0) return TRUE;  // what went wrong shows when the pass makes its first file
  struct stat info {};
  bool own = fstat(fd, &info) == 0 && OfUserOrRoot(info.st_uid);
  close(fd);
  return own ? TRUE : FALSE;
}

namespace posix {

void ForgetAnchoredFolders() {
  for (const KeptFolder& folder : chain) close(folder.fd);
  chain.clear();
  chainPath.clear();
}

void NoteMadeName(int dirFd, const std::string& leaf) {
  for (size_t i = chain.size(); i-- > 0;) {
    if (chain[i].fd != dirFd) continue;
    chain[i].made.Add(leaf);
    return;
  }
}

void KeepMadeFolder(int dirFd, const std::string& leaf) {
  if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('/') != std::string::npos) return;
  size_t level = chain.size();
  while (level-- > 0 && chain[level].fd != dirFd) {
  }
  if (level >= chain.size()) return;  // not a kept folder
  TrimChain(level);  // the folders below it, a neighbour's, give way to the new one
  int fd = openat(dirFd, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (!TrustedOwner(fd)) {
    close(fd);
    return;
  }
  bool madeHere = chain.back().made.Has(leaf);
  chainPath.append(leaf);
  chainPath.push_back('/');
  Keep(fd, madeHere);
}

const char* AnchoredFolder(const char* path, int& dirFd, bool& knownAbsent) {
  std::string_view rel;
  if (chain.empty() || !BelowAnchor(path, rel)) return nullptr;
  // Its folders must be the first folders of the chain, component for component.
  size_t leafStart = LeafStart(rel);
  if (leafStart > chainPath.size() || rel.compare(0, leafStart, chainPath, 0, leafStart) != 0) return nullptr;
  std::string_view leaf = rel.substr(leafStart);
  if (leaf == "." || leaf == "..") return nullptr;
  size_t level = 0;
  while (chain[level].end != leafStart) ++level;
  knownAbsent = chain[level].madeHere && !chain[level].made.Has(leaf);
  dirFd = chain[level].fd;
  return leaf.data();  // the end of the buffer, so followed by '\0'
}

bool FolderKnownAbsent(const char* path) {
  std::string_view rel;
  if (chain.empty() || !BelowAnchor(path, rel)) return false;
  // The deepest kept folder on the path's way, and the folder that comes next.
  size_t level = 0;
  size_t leafStart = LeafStart(rel);
  for (size_t at = 0; at < leafStart;) {
    std::string_view next = NextPart(rel, at);
    if (level + 1 < chain.size() && KeptPart(level) == next) {
      ++level;
      continue;
    }
    if (next == "." || next == "..") return false;
    return chain[level].madeHere && !chain[level].made.Has(next);
  }
  return false;  // the path's own folder is kept
}

int FoldersBelowAnchor(const char* path) {
  std::string_view rel;
  if (!BelowAnchor(path, rel)) return -1;
  int folders = 0;
  size_t leafStart = LeafStart(rel);
  for (size_t at = 0; at < leafStart;)
    if (NextPart(rel, at) != ".") ++folders;
  return folders;
}

// Whether path (normalised) is the anchor or one of the folders on its way.
bool OnTheWayToAnchor(const std::string& path) {
  if (path.empty() || path.size() > anchor.size() || anchor.compare(0, path.size(), path) != 0) return false;
  return path.size() == anchor.size() || anchor[path.size()] == '/' || path == "/";
}

WORD ResolveForWriting(const char* dosName, SplitPath& out) {
  std::string_view rel;
  if (!BelowAnchor(dosName, rel)) {
    std::string path;
    Normalise(dosName, path);
    size_t slash = path.rfind('/');
    if (anchorChosen || slash == std::string::npos || !OnTheWayToAnchor(path)) {
      out.leaf = SystemPath(dosName);
      return 0;
    }
    // A folder that a pass makes on the way to an anchor the user did not choose: in a
    // folder of the user or root, reached without links of another user.
    if (WORD code = OpenOwnFolder(path.substr(0, slash == 0 ? 1 : slash), out.dirFd)) return code;
    out.leaf = path.substr(slash + 1);
    return 0;
  }
  out.reused = !chain.empty();
  WORD code = Resolve(rel, out);
  if (code == DOS_PATH_NOT_FOUND && out.reused) {
    // A kept folder may have been removed since: walk once more from the anchor.
    ForgetAnchoredFolders();
    out.reused = false;
    code = Resolve(rel, out);
  }
  return code;
}

}  // namespace posix
