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

// The first word of the Exec line in the [Desktop Entry] group of the .desktop file at
// path, into program (left empty when the group has none). False when the file cannot be
// read.
bool ExecProgram(const char* path, std::string& program) {
  posix::LineReader file(path);
  if (!file.IsOpen()) return false;
  bool inEntry = false;
  while (char* line = file.Next()) {
    if (line[0] == '[') {
      inEntry = strncmp(line, "[Desktop Entry]", 15) == 0;
    } else if (inEntry && strncmp(line, "Exec=", 5) == 0) {
      char* first = posix::SplitCommandLine(line + 5)[0];
      if (first) program = first;
      break;
    }
  }
  return true;
}

// The Exec program of a .desktop file in the data folders, searched in XDG order.
std::string DesktopProgram(const char* desktopFile) {
  std::string dirs;
  const char* home = getenv("XDG_DATA_HOME");
  const char* user = getenv("HOME");
  if (home && *home) dirs = home;
  else if (user && *user) (dirs = user) += "/.local/share";
  const char* shared = getenv("XDG_DATA_DIRS");
  dirs += ':';
  dirs += (shared && *shared) ? shared : "/usr/local/share:/usr/share";
  std::string program;
  for (const char* at = dirs.c_str(); at;) {
    std::string_view dir;
    at = posix::NextFolder(at, dir);
    char path[PATH_MAX];
    if (dir.empty() || snprintf(path, sizeof path, "%.*s/applications/%s", static_cast<int>(dir.size()),
                                dir.data(), desktopFile) >= static_cast<int>(sizeof path))
      continue;  // a name too long for the system to open
    if (ExecProgram(path, program)) break;
  }
  return program;
}

std::string ZipApplication() {
  char xdgMime[PATH_MAX];
  if (!posix::FindProgram("xdg-mime", xdgMime)) return std::string();
  const char* const argv[] = {xdgMime, "query", "default", "application/zip", nullptr};
  std::string output;
  if (!posix::CaptureOutput(argv, output)) return std::string();
  // The desktop file: the first line that is not blank, without the blanks around it.
  size_t start = output.find_first_not_of(BLANKS);
  if (start == std::string::npos) return std::string();
  output.resize(std::min(output.find('\n', start), output.size()));
  output.resize(output.find_last_not_of(BLANKS) + 1);
  if (output.find('/', start) != std::string::npos) return std::string();
  return DesktopProgram(output.c_str() + start);
}

}  // namespace

int GetProfileString(const char* section, const char* key, const char* fallback, char* buffer, int size) {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->profile) return seam->profile(section, key, buffer, size);
  std::string answer;
  if (section && key && lstrcmpi(section, "extensions") == 0 && lstrcmpi(key, "zip") == 0)
    answer = ZipApplication();
  if (answer.empty()) answer = fallback ? fallback : "";
  return posix::CopyOut(answer, buffer, size);
}
