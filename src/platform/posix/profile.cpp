// GetProfileString: the one key the stub reads, the program that opens zip files.
//
// The "zip" key of the "extensions" section names the desktop's default application for
// application/zip: xdg-mime names its .desktop file, whose Exec line gives the program.
// Any other key, or no desktop database, answers the fallback.
#include <limits.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/program_search.h"
#include "platform/posix/text_lines.h"
#include "platform/seam.h"

namespace {

constexpr char BLANKS[] = " \t\r\n";

// The answer, copied out as GetProfileString copies it: the characters that fit, and their
// count.
struct Answer {
  char* buffer;
  int size;
  int length = 0;
};

// The first word of the Exec line in the [Desktop Entry] group of the .desktop file at
// path, into answer (nothing when the group has none). False when the file cannot be read.
bool ExecProgram(const char* path, Answer& answer) {
  posix::LineReader file(path);
  if (!file.IsOpen()) return false;
  bool inEntry = false;
  while (char* line = file.Next()) {
    if (line[0] == '[') {
      inEntry = strncmp(line, "[Desktop Entry]", 15) == 0;
    } else if (inEntry && strncmp(line, "Exec=", 5) == 0) {
      char* words = line + 5;
      if (posix::SplitCommandLine(words) > 0) answer.length = posix::CopyOut(words, answer.buffer, answer.size);
      break;
    }
  }
  return true;
}

// The Exec program of a .desktop file in the data folders, searched in XDG order.
void DesktopProgram(const char* desktopFile, Answer& answer) {
  std::string dirs;
  const char* home = getenv("XDG_DATA_HOME");
  const char* user = getenv("HOME");
  if (home && *home) dirs = home;
  else if (user && *user) (dirs = user) += "/.local/share";
  const char* shared = getenv("XDG_DATA_DIRS");
  dirs += ':';
  dirs += (shared && *shared) ? shared : "/usr/local/share:/usr/share";
  for (const char* at = dirs.c_str(); at;) {
    std::string_view dir;
    at = posix::NextFolder(at, dir);
    char path[PATH_MAX];
    if (dir.empty() || snprintf(path, sizeof path, "%.*s/applications/%s", static_cast<int>(dir.size()),
                                dir.data(), desktopFile) >= static_cast<int>(sizeof path))
      continue;  // a name too long for the system to open
    if (ExecProgram(path, answer)) return;
  }
}

void ZipApplication(Answer& answer) {
  char xdgMime[PATH_MAX];
  if (!posix::FindProgram("xdg-mime", xdgMime)) return;
  const char* const argv[] = {xdgMime, "query", "default", "application/zip", nullptr};
  std::string output;
  if (!posix::CaptureOutput(argv, output)) return;
  // The desktop file: the first line that is not blank, without the blanks around it.
  size_t start = output.find_first_not_of(BLANKS);
  if (start == std::string::npos) return;
  output.resize(std::min(output.find('\n', start), output.size()));
  output.resize(output.find_last_not_of(BLANKS) + 1);
  if (output.find('/', start) == std::string::npos) DesktopProgram(output.c_str() + start, answer);
}

}  // namespace

int GetProfileString(const char* section, const char* key, const char* fallback, char* buffer, int size) {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->profile) return seam->profile(section, key, buffer, size);
  // An empty program answers the fallback, as no program does.
  Answer answer{buffer, size};
  if (section && key && lstrcmpi(section, "extensions") == 0 && lstrcmpi(key, "zip") == 0)
    ZipApplication(answer);
  if (answer.length == 0) answer.length = posix::CopyOut(fallback ? fallback : "", buffer, size);
  return answer.length;
}
