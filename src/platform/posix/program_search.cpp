// Finding programs and running helpers: command-line splitting, PATH search, output capture.
#include "platform/posix/program_search.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace posix {

const char* NextFolder(const char* at, std::string_view& folder) {
  const char* colon = strchr(at, ':');
  folder = colon ? std::string_view(at, static_cast<size_t>(colon - at)) : std::string_view(at);
  return colon ? colon + 1 : nullptr;
}

bool JoinPath(char* out, std::string_view folder, const char* name) {
  // An empty folder's view may hold no pointer at all, which %s must not be given.
  int length = folder.empty() ? snprintf(out, PATH_MAX, "%s", name)
                              : snprintf(out, PATH_MAX, "%.*s/%s", static_cast<int>(folder.size()),
                                         folder.data(), name);
  return length >= 0 && length < PATH_MAX;
}

// Each word is written over the text it came from: it is never longer than that text, and
// the NUL that ends it takes the place of the blank behind it (or is the line's own).
size_t SplitCommandLine(char* commandLine) {
  // The output never runs ahead of the input: every character written was read first.
  size_t count = 0;
  char* out = commandLine;
  bool inWord = false;
  char quote = 0;  // '\'' or '"' while inside quotes
  for (char* p = commandLine; *p; ++p) {
    char c = *p;
    if (!quote && (c == ' ' || c == '\t' || c == '\n')) {
      if (inWord) *out++ = '\0';
      inWord = false;
      continue;
    }
    if (!inWord) ++count;
    inWord = true;
    if (quote == '\'') {
      if (c == '\'') quote = 0;
      else *out++ = c;
    } else if (c == '\\' && p[1] && (!quote || std::strchr("$`\"\\\n", p[1]))) {
      // Outside quotes a backslash keeps the next character as it is; inside double
      // quotes only before $ ` " \ and a line break. A backslash and a line break are
      // no character at all.
      ++p;
      if (*p != '\n') *out++ = *p;
    } else if (c == '"' && quote == '"') {
      quote = 0;
    } else if ((c == '"' || c == '\'') && !quote) {
      quote = c;
    } else {
      *out++ = c;
    }
  }
  if (inWord) *out = '\0';
  return count;
}

namespace {

bool IsExecutableFile(const char* path) {
  struct stat info {};
  return fstatat(AT_FDCWD, path, &info, 0) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

}  // namespace

bool FindProgram(const char* program, char* found) {
  if (!*program) return false;
  if (strchr(program, '/')) return JoinPath(found, std::string_view(), program) && IsExecutableFile(found);
  // PATH alone: the current folder is the target folder, which may be a shared one where
  // anybody could have put a program of that name. For the same reason an empty or
  // relative entry of PATH, which would name the current folder or one below it, is
  // passed over. A program of the archive is named with its folder ("./install.sh").
  const char* path = getenv("PATH");
  for (const char* at = path ? path : "/usr/local/bin:/usr/bin:/bin"; at;) {
    std::string_view dir;
    at = NextFolder(at, dir);
    if (!dir.empty() && dir[0] == '/' && JoinPath(found, dir, program) && IsExecutableFile(found))
      return true;
  }
  return false;
}

bool CaptureOutput(const char* const* argv, std::string& output) {
  output.clear();
  if (!argv[0]) return false;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return false;
  }
  char buffer[512];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) output.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace posix
