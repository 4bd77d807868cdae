// System queries: version, flags, error mode, the clock, the Windows folder, the environment.
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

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
std::string privateTemp;
// Its name once more, in storage that a signal handler may read: written before the
// handlers can need it and never changed afterwards.
char privateTempName[4096];

void RemoveAtExit() { posix::RemovePrivateTemp(); }

// The TEMP of a user who has none. The temporary folder (/tmp) is shared by every user of
// the machine, and whoever can write there could plant files, folders or links under the
// names that a pass writes, or a program under the name of the command that runs after
// it. So the run gets a folder of its own there, made with an unpredictable name and
// mode 0700 (mkdtemp), under TMPDIR, else /tmp. It is removed at the end when nothing
// was put into it. Empty when no such folder can be made.
const std::string& PrivateTemp() {
  static bool tried = false;
  if (tried) return privateTemp;
  tried = true;
  const char* tmp = getenv("TMPDIR");
  for (std::string base : {std::string(tmp && *tmp ? tmp : "/tmp"), std::string("/tmp")}) {
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string pattern = (base == "/" ? "" : base) + "/ferrox-XXXXXX";
    if (pattern.size() < sizeof privateTempName && mkdtemp(pattern.data())) {
      privateTemp = pattern;
      memcpy(privateTempName, pattern.c_str(), pattern.size() + 1);
      std::atexit(RemoveAtExit);
      break;
    }
  }
  return privateTemp;
}

}  // namespace

// rmdir removes only an empty folder: whatever was put into it stays, with the folder.
void posix::RemovePrivateTemp() {
  if (privateTempName[0]) rmdir(privateTempName);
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

DWORD GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                            static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// This system has no Windows folder. The stub uses it only as the last resort for the
// default target folder, so the answer is the shared temporary folder: TMPDIR when set,
// else "/tmp". The answer never ends in a separator unless it is the root. Returns the
// length of the folder; when it does not fit, the size needed and an empty buffer.
UINT GetWindowsDirectory(char* buffer, UINT size) {
  const char* tmp = getenv("TMPDIR");
  std::string folder = (tmp && *tmp) ? tmp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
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
      environmentBlock += *entry;
      environmentBlock += '\0';
    }
    if (!hasTemp && !PrivateTemp().empty()) {
      environmentBlock += "TEMP=";
      environmentBlock += PrivateTemp();
      environmentBlock += '\0';
    }
  }
  // Two NULs close the block whether or not the last string brought its own.
  environmentBlock += '\0';
  environmentBlock += '\0';
  return environmentBlock.c_str();
}
