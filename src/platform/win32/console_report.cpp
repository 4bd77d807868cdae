// The Windows stub's console: where the setup file's reports go. A program started from a
// console window (or with its output in a pipe or file) writes there; one started from
// the desktop has none, and its caller shows a message box instead.
#include "platform/common/screen_text.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/win32/win_api.h"

#include <string>

BOOL ConsoleForReports(BOOL errors) { return w32::ReportOutput(errors != 0) ? TRUE : FALSE; }

void WriteConsoleText(const char* text, BOOL errors) {
  w32::Handle output = w32::ReportOutput(errors != 0);
  if (!output) return;
  // Each line made safe for a terminal; the line breaks stay.
  std::string safe;
  std::string_view rest = text ? text : "";
  for (;;) {
    size_t end = rest.find('\n');
    safe += ScreenSafeText(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    safe += "\r\n";
    rest.remove_prefix(end + 1);
  }
  w32::WriteReport(output, safe);
}

// The system's failure codes are what the message already shows.
const char* WinExecFailureReason() { return nullptr; }

// Every Windows front end shows its boxes: the dialog says where the files went.
void NotePassDone(const char*, const char*, BOOL, const char*) {}
