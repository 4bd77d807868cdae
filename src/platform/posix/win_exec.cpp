// WinExec: starts a program found in the current folder or on PATH, without a shell.
#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/kernel.h"
#include "platform/posix/program_search.h"
#include "platform/seam.h"

namespace {

// The classic failure codes: 2 file not found, 5 access denied, 11 not a program; any
// value of 32 or more means started.
constexpr UINT EXEC_NOT_FOUND = 2;
constexpr UINT EXEC_ACCESS_DENIED = 5;
constexpr UINT EXEC_BAD_FORMAT = 11;
constexpr UINT EXEC_STARTED = 33;

UINT CodeForErrno(int err) {
  if (err == ENOENT || err == ENOTDIR) return EXEC_NOT_FOUND;
  if (err == ENOEXEC) return EXEC_BAD_FORMAT;
  return EXEC_ACCESS_DENIED;
}

}  // namespace

// The program runs detached: an intermediate child starts it and exits at once, so no
// zombie is left and the caller does not wait. A close-on-exec pipe carries the errno of
// a failed exec back; end of file on it means the program started.
UINT WinExec(const char* commandLine, UINT show) {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->winExec) return seam->winExec(commandLine, show);

  std::vector<std::string> words = posix::SplitCommandLine(commandLine);
  if (words.empty()) return EXEC_NOT_FOUND;
  std::string program = posix::FindProgram(words[0]);
  if (program.empty()) return EXEC_NOT_FOUND;

  std::vector<char*> args;
  for (auto& w : words) args.push_back(w.data());
  args.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return 0;
  pid_t middle = fork();
  if (middle < 0) {
    close(report[0]);
    close(report[1]);
    return 0;
  }
  if (middle == 0) {
    close(report[0]);
    if (fork() == 0) {
      setsid();
      execv(program.c_str(), args.data());
      int err = errno;
      ssize_t ignored = write(report[1], &err, sizeof err);
      (void)ignored;
      _exit(127);
    }
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof err)) return CodeForErrno(err);
  return EXEC_STARTED;
}
