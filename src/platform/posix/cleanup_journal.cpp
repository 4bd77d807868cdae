// The cleanup journal: what a pass made, for an archive whose files are needed only while
// its command runs, and their removal once it has ended.
//
// Each file and folder is noted where it is made: its name in its folder, the folder's
// path and identity (device and inode), and its own identity. The removal opens the folder
// by its path and goes on only when it is still the folder the name was made in; then it
// removes the name only when what is there, not followed if a link, is still what was
// made (a file of that identity, a folder of that identity, removed only when empty). A
// name that someone has since put anything else under, a folder swapped for a link to
// elsewhere, or a file that was replaced, stay as they are. Files go first, then the
// folders, the last made first, so that a folder is empty when its turn comes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"

namespace {

struct Made {
  std::string folder;  // absolute path of the folder that holds it
  dev_t folderDevice;
  ino_t folderInode;
  std::string name;
  dev_t device;
  ino_t inode;
  bool isFolder;
};

bool recording = false;
std::vector<Made> journal;

// The folder of path (absolute: relative paths are taken from the current folder now).
std::string FolderOf(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return "";
    absolute = std::string(here) + "/" + absolute;
  }
  size_t slash = absolute.rfind('/');
  return slash == 0 ? "/" : absolute.substr(0, slash);
}

void Remove(const Made& made) {
  int dir = openat(AT_FDCWD, made.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  struct stat folder {}, found {};
  if (fstat(dir, &folder) == 0 && folder.st_dev == made.folderDevice && folder.st_ino == made.folderInode &&
      fstatat(dir, made.name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 && found.st_dev == made.device &&
      found.st_ino == made.inode && S_ISDIR(found.st_mode) == made.isFolder)
    unlinkat(dir, made.name.c_str(), made.isFolder ? AT_REMOVEDIR : 0);
  close(dir);
}

}  // namespace

namespace posix {

void NoteMadeForCleanup(int dirFd, const std::string& leaf, const char* dosName) {
  if (!recording) return;
  // Outside the anchor the leaf may be the whole path, opened from the current folder.
  std::string path = SystemPath(dosName);
  std::string folderPath = FolderOf(path);
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat folder {}, made {};
  if (folderPath.empty() || name.empty()) return;
  // fstatat from the current folder is stat, without a function more for the loader to bind.
  int folderStatus = dirFd >= 0 ? fstat(dirFd, &folder) : fstatat(AT_FDCWD, folderPath.c_str(), &folder, 0);
  if (folderStatus != 0 || fstatat(dirFd, leaf.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0) return;
  journal.push_back(
      Made{folderPath, folder.st_dev, folder.st_ino, name, made.st_dev, made.st_ino, S_ISDIR(made.st_mode) != 0});
}

void CleanUpMade() {
  for (size_t i = journal.size(); i-- > 0;)
    if (!journal[i].isFolder) Remove(journal[i]);
  for (size_t i = journal.size(); i-- > 0;)
    if (journal[i].isFolder) Remove(journal[i]);
  journal.clear();
}

}  // namespace posix

void RecordMadeForCleanup() { recording = true; }
