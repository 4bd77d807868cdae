// System queries: version, flags, error mode, the clock, the Windows folder, the environment.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/common/folder_answer.h"
#include "platform/kernel.h"
#include "platform/posix/private_temp.h"
#include "platform/seam.h"

extern char** environ;

namespace {

// The system presents itself as 3.95 outside the NT family: long names are supported.
constexpr DWORD VERSION_395 = 0x5F03;

UINT errorMode = 0;
std::string environmentBlock;
// In storage that a signal handler may read: written once, before the handlers can need
// it, and never changed afterwards. Empty while there is none.
char privateTemp[4096];

void RemoveAtExit() { posix::RemovePrivateTemp(); }

// Every signal whose ordinary action ends the process (with a core dump or without): a
// closed pipe, a timer or a limit of the system ends the run as surely as a kill does.
constexpr int ENDING_SIGNALS[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,
    SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ,
    SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS, SIGSTKFLT, SIGPWR,
};

// The real-time signals: every number above the classic ones that the C library lets a
// program have (it keeps the first few for itself and refuses them to sigaction and
// sigaddset alike, so a loop over all of them takes exactly the others).
constexpr int FIRST_REAL_TIME = 32;

// The set of ENDING_SIGNALS and the real-time signals.
sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : ENDING_SIGNALS) sigaddset(&set, number);
  for (int number = FIRST_REAL_TIME; number < NSIG; ++number) sigaddset(&set, number);
  return set;
}

void RemoveOnEnding(int number) {
  struct sigaction current {};
  if (sigaction(number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = posix::EndBySignal;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

// A signal that ends the run takes the empty folder with it, as the run's end does: for
// the signals that end a run where nothing answers them yet (the real-time ones too). A
// front end that answers one itself (the terminal's, which gives the terminal back
// first) removes the folder in its own handler; a signal that is ignored stays ignored.
void RemoveOnEndingSignals() {
  for (int number : ENDING_SIGNALS) RemoveOnEnding(number);
  for (int number = FIRST_REAL_TIME; number < NSIG; ++number) RemoveOnEnding(number);
}

// The TEMP of a user who has none. The temporary folder (/tmp) is shared by every user of
// the machine, and whoever can write there could plant files, folders or links under the
// names that a pass writes, or a program under the name of the command that runs after
// it. So the run gets a folder of its own there, made with an unpredictable name and
// mode 0700 (mkdtemp), under TMPDIR, else /tmp. It is removed at the end, or when a
// signal ends the run, if nothing was put into it. Empty when no such folder can be made.
const char* PrivateTemp() {
  static bool tried = false;
  if (tried) return privateTemp;
  tried = true;
  const char* tmp = getenv("TMPDIR");
  // Held from the folder's making until its handlers are in place: a signal between the
  // two would end the run without them and leave the folder.
  sigset_t ending = EndingSignalSet(), saved;
  sigprocmask(SIG_BLOCK, &ending, &saved);
  for (const char* base : {tmp && *tmp ? tmp : "/tmp", "/tmp"}) {
    // Without its final separators; the root gives no characters at all.
    size_t length = strlen(base);
    while (length > 1 && base[length - 1] == '/') --length;
    if (length == 1 && base[0] == '/') length = 0;
    char pattern[sizeof privateTemp];
    int size = snprintf(pattern, sizeof pattern, "%.*s/ferrox-XXXXXX", static_cast<int>(length), base);
    if (size < static_cast<int>(sizeof pattern) && mkdtemp(pattern)) {
      memcpy(privateTemp, pattern, static_cast<size_t>(size) + 1);
      std::atexit(RemoveAtExit);
      RemoveOnEndingSignals();
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return privateTemp;
}

}  // namespace

// rmdir removes only an empty folder: whatever was put into it stays, with the folder.
void posix::RemovePrivateTemp() {
  if (privateTemp[0]) rmdir(privateTemp);
}

// Only rmdir, signal and raise: all of them are safe in a handler. The raised signal is
// held while its handler runs and takes its ordinary course as the handler returns (at
// once where the handler does not hold it).
void posix::EndBySignal(int number) {
  RemovePrivateTemp();
  signal(number, SIG_DFL);
  raise(number);
}

DWORD GetVersion() {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->version) return *seam->version;
  return VERSION_395;
}

DWORD GetWinFlags() {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->winFlags) return *seam->winFlags;
  return 0;
}

// Nothing on this system shows a prompt for a failed disk access, so the mode is only
// remembered and handed back.
UINT SetErrorMode(UINT mode) {
  UINT old = errorMode;
  errorMode = mode;
  return old;
}

// The coarse clock: the time of the last scheduler tick (a few milliseconds at most behind),
// read without the time stamp counter in a few nanoseconds. The window manager reads the
// count after every piece a pass writes, for its timers and for the front end's polls.
DWORD GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                            static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// This system has no Windows folder; the answer is the shared temporary folder: TMPDIR
// when set, else "/tmp". (Shared by every user: the stub never unzips there by default.) The answer never ends in a separator unless it is the root. Returns the
// length of the folder; when it does not fit, the size needed and an empty buffer.
UINT GetWindowsDirectory(char* buffer, UINT size) {
  const char* tmp = getenv("TMPDIR");
  std::string_view folder = (tmp && *tmp) ? tmp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return AnswerFolder(folder, buffer, size);
}

// NAME=value strings, each ended by a NUL, the block ended by an empty string. The classic
// system always has TEMP, and the stub unzips there by default; without one (or with an
// empty one) TEMP is a private folder (see PrivateTemp). The block stays valid until the
// next call.
const char* GetDOSEnvironment() {
  PlatformSeam* seam = CurrentSeam();
  environmentBlock.clear();
  if (seam && seam->environment) {
    environmentBlock = *seam->environment;
  } else {
    bool hasTemp = false;
    for (char** entry = environ; entry && *entry; ++entry) {
      if (!**entry) continue;  // an empty string would end the block early
      if (strncmp(*entry, "TEMP=", 5) == 0) {
        if (!(*entry)[5]) continue;  // an empty TEMP names no folder: as good as none
        hasTemp = true;
      }
      environmentBlock.append(*entry, strlen(*entry) + 1);
    }
    if (!hasTemp && *PrivateTemp()) {
      environmentBlock += "TEMP=";
      environmentBlock.append(privateTemp, strlen(privateTemp) + 1);
    }
  }
  // Two NULs close the block whether or not the last string brought its own.
  environmentBlock += '\0';
  environmentBlock += '\0';
  return environmentBlock.c_str();
}
