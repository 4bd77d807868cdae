// The program's own file without /proc. argv[0] is the name the program was started under;
// the kernel ran the file the caller found for it, so finding that name again by the same
// rules gives the same file, provided it is looked up relative to the folder current at
// start and before anything in the program changes that folder. A caller may hand over any
// argv[0] it likes: the answer is therefore only a candidate, and the stub's check of its
// own image over that file turns a wrong one away ("header corrupt"), as it does a damaged
// one.
#include "platform/posix/own_program.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/program_search.h"

namespace posix {

namespace {

struct RememberedProgram {
  std::string file;
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
};

RememberedProgram& Remembered() {
  static RememberedProgram remembered;
  return remembered;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (folder.empty()) return std::string();  // a relative name with no folder to start from
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The search path execvp uses when PATH is not set.
std::string DefaultSearchPath() {
  size_t size = confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/bin:/usr/bin";
  std::vector<char> buffer(size);
  confstr(_CS_PATH, buffer.data(), size);
  return buffer.data();
}

std::string Resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

}  // namespace

std::string ProgramFileFromName(const std::string& argv0, const std::string& startFolder,
                                const char* pathVariable) {
  if (argv0.empty()) return std::string();
  // FindProgram takes a name with a '/' as it stands when it is an executable file; the
  // search below makes every candidate such a name. Its own PATH search is not the one
  // wanted here: it passes over the current folder on purpose, for programs of an
  // archive, while the shell that started us did not.
  if (argv0.find('/') != std::string::npos) {
    std::string found = FindProgram(InFolder(startFolder, argv0));
    return found.empty() ? found : Resolved(found);
  }
  std::string dirs = pathVariable ? pathVariable : DefaultSearchPath();
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = InFolder(startFolder, dir.empty() ? argv0 : dir + "/" + argv0);
    if (!candidate.empty()) {
      std::string found = FindProgram(candidate);
      if (!found.empty()) return Resolved(found);
    }
    start = end + 1;
  }
  return std::string();
}

void RememberProgramName(const char* argv0) {
  // With /proc the kernel names the file itself, which no caller can fake.
  char buffer[PATH_MAX];
  if (readlink("/proc/self/exe", buffer, sizeof buffer) > 0) return;
  if (!argv0) return;
  std::string folder;
  if (getcwd(buffer, sizeof buffer)) folder = buffer;
  RememberedProgram& remembered = Remembered();
  remembered.file = ProgramFileFromName(argv0, folder, getenv("PATH"));
  struct stat info {};
  remembered.known = !remembered.file.empty() && stat(remembered.file.c_str(), &info) == 0;
  remembered.device = info.st_dev;
  remembered.inode = info.st_ino;
}

const std::string& RememberedProgramFile() { return Remembered().file; }

bool IsRememberedProgramFile(const struct stat& info) {
  const RememberedProgram& remembered = Remembered();
  return remembered.known && info.st_dev == remembered.device && info.st_ino == remembered.inode;
}

}  // namespace posix
