// The Linux stub's console: where the setup file's reports go, and the batch front end's
// line about where a pass put its files.
//
// The console is standard output and standard error as the shell handed them over. The
// X11 front end has none that its user sees (a program started from a desktop), so its
// reports go to a message box; its errors go to standard error all the same. The terminal
// front end gives the terminal back before anything is written there, so that the text
// stays on the screen after the program.
#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/common/screen_text.h"
#include "platform/kernel.h"
#include "platform/wm/driver.h"

namespace {

bool FrontEndIs(const char* name) {
  const WmDriver* driver = CurrentFrontEnd();
  return driver && std::strcmp(driver->name, name) == 0;
}

void WriteAll(int fd, const std::string& text) {
  const char* at = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    left -= static_cast<size_t>(n);
  }
}

// Each line of text made safe for a terminal, the line breaks kept.
std::string SafeLines(const char* text) {
  std::string out;
  const char* line = text;
  for (;;) {
    const char* end = std::strchr(line, '\n');
    out += ScreenSafeText(end ? std::string_view(line, static_cast<size_t>(end - line)) : std::string_view(line));
    if (!end) break;
    out += '\n';
    line = end + 1;
  }
  return out;
}

}  // namespace

BOOL ConsoleForReports(BOOL errors) {
  if (!errors && FrontEndIs("x11")) return FALSE;
  if (FrontEndIs("tty")) StopFrontEnd();
  return TRUE;
}

void WriteConsoleText(const char* text, BOOL errors) {
  WriteAll(errors ? STDERR_FILENO : STDOUT_FILENO, SafeLines(text ? text : ""));
}

void NotePassDone(const char* caption, const char* report, BOOL reportShown, const char* where) {
  if (!FrontEndIs("batch")) return;
  std::string prefix = ScreenSafeText(caption ? caption : "") + ": ";
  std::string lines;
  if (!reportShown) lines += prefix + ScreenSafeText(report ? report : "") + "\n";
  lines += prefix + ScreenSafeText(where ? where : "") + "\n";
  WriteAll(STDERR_FILENO, lines);
}
