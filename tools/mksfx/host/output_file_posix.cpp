// OutputFile on POSIX: every write goes to a temporary file, so a failed run leaves no half-written result.
//
// A signal that ends the program must not leave the temporary file either: every signal
// whose default action ends the process (SIGPIPE from `2>&1 | head`, SIGUSR1, SIGALRM,
// SIGQUIT... as much as SIGINT and SIGTERM). Its path is published for the handler while
// the file exists; the handler removes it and raises the signal again with its default
// action, so the program still ends as the signal says. Creating, renaming and removing the
// file happen with those signals held back, so the published path is always the one on disk.
#include "host/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "host/mksfx_error.h"

namespace {

// The signals whose default action ends the process and that a handler can catch. The
// real-time signals (SIGRTMIN to SIGRTMAX) end it too and are added at run time.
constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
                                  SIGSTKFLT,
#endif
#ifdef SIGPOLL
                                  SIGPOLL,
#endif
#ifdef SIGPWR
                                  SIGPWR,
#endif
};

std::vector<int> EndingSignals() {
  std::vector<int> signals(std::begin(ENDING_SIGNALS), std::end(ENDING_SIGNALS));
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

int Descriptor(intptr_t fd) { return static_cast<int>(fd); }

std::atomic<const char*> pendingTemporary{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read in a signal handler");

[[noreturn]] void WriteFailed(const std::string& path) {
  Refuse(path + ": cannot write: " + std::strerror(errno));
}

void RemoveTemporaryAndEnd(int signal) {
  if (const char* path = pendingTemporary.load()) unlink(path);
  raise(signal);  // the handler was reset on entry: this one ends the program on return
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : EndingSignals()) {
    struct sigaction current;
    // A signal ignored by whoever started us (nohup, a background job) stays ignored, and
    // one that already has a handler (a sanitizer's, for the faults) keeps it.
    if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL)
      continue;
    struct sigaction action{};
    action.sa_handler = RemoveTemporaryAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

// Holds the ending signals back for its lifetime.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : EndingSignals()) sigaddset(&set, signal);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target) {
  RefuseFolderTarget(target);
  InstallHandlers();
  temporary_ = target + ".XXXXXX";
  SignalsHeld held;
  fd_ = mkstemp(temporary_.data());
  if (fd_ < 0) Refuse(target + ": cannot create: " + std::strerror(errno));
  pendingTemporary = temporary_.c_str();
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    SignalsHeld held;
    close(Descriptor(fd_));
    unlink(temporary_.c_str());
    pendingTemporary = nullptr;
  }
}

void OutputFile::WriteThrough(uint64_t offset, const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t written = pwrite(Descriptor(fd_), bytes, count, static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) WriteFailed(target_);
    bytes += written;
    offset += static_cast<uint64_t>(written);
    count -= static_cast<size_t>(written);
  }
}

FileIdentity OutputFile::TemporaryIdentity() const {
  struct stat info;
  if (fstat(Descriptor(fd_), &info) != 0) Refuse(target_ + ": cannot read back");
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

void OutputFile::Commit() {
  Flush();
  if (fchmod(Descriptor(fd_), 0755) != 0 || fsync(Descriptor(fd_)) != 0) WriteFailed(target_);
  SignalsHeld held;
  int closed = close(Descriptor(fd_));
  fd_ = -1;
  int error = errno;
  if (closed == 0 && rename(temporary_.c_str(), target_.c_str()) == 0) {
    pendingTemporary = nullptr;
    return;
  }
  if (closed == 0) error = errno;
  unlink(temporary_.c_str());
  pendingTemporary = nullptr;
  errno = error;
  if (closed != 0) WriteFailed(target_);
  Refuse(target_ + ": cannot replace: " + std::strerror(error));
}
