// System queries on Windows: the version a 16-bit program sees, flags, error mode, the
// clock, the Windows folder, the environment and the profile.
#include <string>

#include "platform/common/folder_answer.h"
#include "platform/kernel.h"
#include "platform/seam.h"
#include "platform/win32/copy_text.h"
#include "platform/win32/win_api.h"

namespace {

// A 16-bit program on a system of the NT family is told 3.10 with WF_WINNT; long names
// are then used and the 3D-controls library is looked for.
constexpr DWORD VERSION_310 = 0x0A03;

std::string environmentBlock;


}  // namespace

DWORD GetVersion() {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->version) return *seam->version;
  return VERSION_310;
}

DWORD GetWinFlags() {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->winFlags) return *seam->winFlags;
  return WF_WINNT;
}

UINT SetErrorMode(UINT mode) { return w32::SetErrorMode(mode); }

DWORD GetTickCount() { return w32::TickCount(); }

UINT GetWindowsDirectory(char* buffer, UINT size) {
  return AnswerFolder(w32::Utf8(w32::WindowsFolder()), buffer, size);
}

// The block is made once, in UTF-8, and lives to the end of the program.
const char* GetDOSEnvironment() {
  if (PlatformSeam* seam = CurrentSeam(); seam && seam->environment) {
    environmentBlock = *seam->environment;
    environmentBlock.append(2, '\0');
    return environmentBlock.c_str();
  }
  if (environmentBlock.empty()) {
    environmentBlock = w32::Utf8(w32::EnvironmentBlock());
    environmentBlock.append(2, '\0');
  }
  return environmentBlock.c_str();
}

int GetProfileString(const char* section, const char* key, const char* fallback, char* buffer, int size) {
  if (PlatformSeam* seam = CurrentSeam(); seam && seam->profile) return seam->profile(section, key, buffer, size);
  std::string value = w32::Utf8(w32::ProfileString(w32::Wide(section), w32::Wide(key)));
  return w32::CopyText(value.empty() ? std::string(fallback ? fallback : "") : value, buffer, size);
}
