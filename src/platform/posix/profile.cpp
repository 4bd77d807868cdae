// GetProfileString: the one key the stub reads, the program that opens zip files.
//
// The "zip" key of the "extensions" section names the desktop's default application for
// application/zip: xdg-mime names its .desktop file, whose Exec line gives the program.
// Any other key, or no desktop database, answers the fallback.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/program_search.h"
#include "platform/seam.h"

namespace {

std::string Trimmed(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

// The Exec program of a .desktop file in the data folders, searched in XDG order.
std::string DesktopProgram(const std::string& desktopFile) {
  std::string dirs;
  const char* home = getenv("XDG_DATA_HOME");
  const char* user = getenv("HOME");
  if (home && *home) dirs = home;
  else if (user && *user) dirs = std::string(user) + "/.local/share";
  const char* shared = getenv("XDG_DATA_DIRS");
  dirs += ':';
  dirs += (shared && *shared) ? shared : "/usr/local/share:/usr/share";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    std::string program;
    bool inEntry = false;
    bool found = posix::ReadLines(dir + "/applications/" + desktopFile, [&](const std::string& line) {
      if (!line.empty() && line[0] == '[') inEntry = line.rfind("[Desktop Entry]", 0) == 0;
      else if (inEntry && line.rfind("Exec=", 0) == 0) {
        auto words = posix::SplitCommandLine(line.c_str() + 5);
        if (!words.empty()) program = words[0];
        return false;
      }
      return true;
    });
    if (found) return program;
  }
  return std::string();
}

std::string ZipApplication() {
  std::string xdgMime = posix::FindProgram("xdg-mime");
  if (xdgMime.empty()) return std::string();
  std::string output;
  if (!posix::CaptureOutput({xdgMime, "query", "default", "application/zip"}, output)) return std::string();
  std::string desktop = Trimmed(output);
  size_t newline = desktop.find('\n');
  if (newline != std::string::npos) desktop = Trimmed(desktop.substr(0, newline));
  if (desktop.empty() || desktop.find('/') != std::string::npos) return std::string();
  return DesktopProgram(desktop);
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
