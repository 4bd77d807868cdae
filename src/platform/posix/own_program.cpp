// The program's own file without /proc. argv[0] is the name the program was started under;
// the kernel ran the file the caller found for it, so finding that name again by the same
// rules gives the same file, provided it is looked up relative to the folder current at
// start and before anything in the program changes that folder. A caller may hand over any
// argv[0] it likes: the answer is therefore only a candidate, and the stub's check of its
// own image over that file turns a wrong one away ("header corrupt"), as it does a damaged
// one.
#include "platform/posix/own_program.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string_view>

#include "platform/posix/program_search.h"

namespace posix {

namespace {

// Zero at start: no file, not known.
struct RememberedProgram {
  char file[PATH_MAX];
  bool known;
  dev_t device;
  ino_t inode;
} remembered;

// Where the shell looks for name in the PATH entry dir (an empty entry: name alone),
// into out: a relative result lies below startFolder. False when it is relative and no
// folder is known.
bool Candidate(char* out, const char* startFolder, std::string_view dir, const char* name) {
  char relative[PATH_MAX];
  if (!JoinPath(relative, dir, name)) return false;
  if (relative[0] == '/') return JoinPath(out, std::string_view(), relative);
  size_t length = strlen(startFolder);
  if (length == 0) return false;
  int joined = snprintf(out, PATH_MAX, startFolder[length - 1] == '/' ? "%s%s" : "%s/%s", startFolder, relative);
  return joined < PATH_MAX;
}

// The file found (a name with a '/') as the executable there, into file: with its links
// resolved where that can be done.
bool Executable(const char* candidate, char* file) {
  char found[PATH_MAX];
  if (!FindProgram(candidate, found)) return false;
  if (!realpath(found, file)) memcpy(file, found, strlen(found) + 1);
  return true;
}

}  // namespace

bool ProgramFileFromName(const char* argv0, const char* startFolder, const char* pathVariable,
                         char* file) {
  if (!*argv0) return false;
  // FindProgram takes a name with a '/' as it stands when it is an executable file; the
  // search below makes every candidate such a name. Its own PATH search is not the one
  // wanted here: it passes over the current folder on purpose, for programs of an
  // archive, while the shell that started us did not. A name with a '/' is searched for
  // nowhere else: it is the one candidate of an empty list, whose one entry is empty.
  char defaultPath[PATH_MAX];
  const char* list = strchr(argv0, '/') ? "" : pathVariable;
  if (!list) {
    // The search path execvp uses when PATH is not set.
    if (confstr(_CS_PATH, defaultPath, sizeof defaultPath) == 0) memcpy(defaultPath, "/bin:/usr/bin", 14);
    list = defaultPath;
  }
  for (const char* at = list; at;) {
    std::string_view dir;
    at = NextFolder(at, dir);
    char candidate[PATH_MAX];
    if (Candidate(candidate, startFolder, dir, argv0) && Executable(candidate, file)) return true;
  }
  return false;
}

void RememberProgramName(const char* argv0) {
  // With /proc the kernel names the file itself, which no caller can fake.
  char buffer[PATH_MAX];
  if (readlink("/proc/self/exe", buffer, sizeof buffer) > 0) return;
  if (!argv0) return;
  if (!getcwd(buffer, sizeof buffer)) buffer[0] = '\0';
  if (!ProgramFileFromName(argv0, buffer, getenv("PATH"), remembered.file)) remembered.file[0] = '\0';
  struct stat info {};
  remembered.known = remembered.file[0] && fstatat(AT_FDCWD, remembered.file, &info, 0) == 0;
  remembered.device = info.st_dev;
  remembered.inode = info.st_ino;
}

const char* RememberedProgramFile() { return remembered.file; }

bool IsRememberedProgramFile(const struct stat& info) {
  return remembered.known && info.st_dev == remembered.device && info.st_ino == remembered.inode;
}

}  // namespace posix
