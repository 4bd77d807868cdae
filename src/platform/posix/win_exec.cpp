// WinExec: starts a program found on PATH or by its path, without a shell, and the wait
// for it at the end.
#include "platform/posix/win_exec.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/posix/program_search.h"
#include "platform/posix/secrets.h"
#include "platform/seam.h"

namespace {

// The classic failure codes: 0 out of memory, 2 file not found, 5 access denied, 11 not a
// program; any value of 32 or more means started.
constexpr UINT EXEC_NO_MEMORY = 0;
constexpr UINT EXEC_NOT_FOUND = 2;
constexpr UINT EXEC_ACCESS_DENIED = 5;
constexpr UINT EXEC_BAD_FORMAT = 11;
constexpr UINT EXEC_STARTED = 33;

void (*beforeStartHook)() = nullptr;
void (*notStartedHook)() = nullptr;
std::vector<pid_t> started;  // in the order started, not yet waited for
int lastFailure = 0;         // the errno of the last start that failed
struct sigaction savedInterrupt, savedQuit;  // the stub's own, while a program runs

// As a shell does while a program runs in the foreground: the keys that stop a program
// (Ctrl-C, Ctrl-\) are the program's to answer from the moment it runs, and the stub
// reports what it did with them.
void LeaveStopKeysToTheProgram() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &savedInterrupt);
  sigaction(SIGQUIT, &ignore, &savedQuit);
}

void TakeStopKeysBack() {
  sigaction(SIGINT, &savedInterrupt, nullptr);
  sigaction(SIGQUIT, &savedQuit, nullptr);
}

UINT CodeForErrno(int err) {
  if (err == ENOENT || err == ENOTDIR || err == EISDIR) return EXEC_NOT_FOUND;
  if (err == ENOEXEC) return EXEC_BAD_FORMAT;
  if (err == ENOMEM || err == EAGAIN) return EXEC_NO_MEMORY;
  return EXEC_ACCESS_DENIED;
}

UINT NotStarted(UINT code) {
  if (notStartedHook) notStartedHook();
  return code;
}

// Why a program that the search did not find cannot run, as exec would say it: a name
// with '/' is there or not, a folder, a file or not, executable or not; a bare name is
// not on PATH.
int WhyNotFound(const char* program) {
  if (!strchr(program, '/')) return ENOENT;
  struct stat info {};
  if (fstatat(AT_FDCWD, program, &info, 0) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EACCES;
  return access(program, X_OK) != 0 ? errno : ENOEXEC;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

// WinExec does not wait for the program, as the caller expects; a close-on-exec pipe
// carries the errno of a failed exec back, and end of file on it means the program runs.
UINT WinExec(const char* commandLine, UINT show) {
  lastFailure = 0;
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->winExec) return seam->winExec(commandLine, show);

  std::string line = commandLine ? commandLine : "";
  size_t count = posix::SplitCommandLine(line.data());
  char program[PATH_MAX];
  lastFailure = ENOENT;
  if (count == 0) return EXEC_NOT_FOUND;
  if (!posix::FindProgram(line.c_str(), program)) {
    lastFailure = WhyNotFound(line.c_str());
    return CodeForErrno(lastFailure);
  }
  std::vector<char*> args(count + 1);  // the last stays null
  char* word = line.data();
  for (size_t i = 0; i < count; word += strlen(word) + 1) args[i++] = word;

  if (beforeStartHook) beforeStartHook();
  int report[2];
  lastFailure = ENOMEM;
  if (pipe2(report, O_CLOEXEC) != 0) return NotStarted(EXEC_NO_MEMORY);
  pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    return NotStarted(EXEC_NO_MEMORY);
  }
  if (pid == 0) {
    close(report[0]);
    // The program gets the stub's own dispositions, not the ignoring that an earlier start
    // put in place for the wait (which an exec would pass on).
    if (!started.empty()) TakeStopKeysBack();
    posix::AllowCoreDumpsInChild();
    execv(program, args.data());
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int err = 0;
  ssize_t n;
  while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof err)) {
    WaitFor(pid);
    lastFailure = err;
    return NotStarted(CodeForErrno(err));
  }
  lastFailure = 0;
  if (started.empty()) LeaveStopKeysToTheProgram();
  started.push_back(pid);
  return EXEC_STARTED;
}

const char* WinExecFailureReason() { return lastFailure ? strerror(lastFailure) : nullptr; }

namespace posix {

void SetProgramStartHooks(void (*beforeStart)(), void (*notStarted)()) {
  beforeStartHook = beforeStart;
  notStartedHook = notStarted;
}

int WaitForStartedPrograms() {
  if (started.empty()) return -1;
  int status = -1;
  for (pid_t pid : started) status = WaitFor(pid);
  started.clear();
  TakeStopKeysBack();
  // A program whose status could not be had ends the run as a failure.
  return status < 0 ? 1 : status;
}

}  // namespace posix
