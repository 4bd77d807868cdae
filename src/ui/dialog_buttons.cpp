// The Help and archiver buttons, and RunCommand, which starts a program and reports a
// failure to start it.
#include <cstring>

#include "fileio/names.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "ui/ui.h"

namespace {

constexpr int HELP_SIZE = 500;
constexpr int FAILURE_SIZE = 300;
constexpr int ARCHIVER_SIZE = 262;
constexpr UINT EXEC_ERROR_LIMIT = 31;

uint16_t ArchiverNotFound() {
  MessageBox(sfx.mainDialog, MessageText(MSG_ARCHIVER_MISSING), title, MB_OK);
  return 0;
}

}  // namespace

void ShowHelp() {
  char text[HELP_SIZE];
  wsprintfN(text, sizeof text, MessageText(MSG_HELP), PathFileName(sfx.selfPath));
  MessageBox(sfx.mainDialog, text, title, MB_OK);
}

uint16_t RunCommand(const char* commandLine) {
  uint16_t code = static_cast<uint16_t>(WinExec(commandLine, SW_SHOWNORMAL));
  if (code > EXEC_ERROR_LIMIT) {
    sfx.commandRun = COMMAND_STARTED;
    return 1;
  }
  char text[FAILURE_SIZE];
  wsprintfN(text, sizeof text, MessageText(MSG_COMMAND_FAILED), static_cast<int>(code), commandLine);
  // The system's reason, where it gives one, on the line after the message.
  UINT style = MB_OK;
  if (const char* reason = WinExecFailureReason()) {
    int length = lstrlen(text);
    if (length + 2 < FAILURE_SIZE) {
      text[length] = '\n';
      lstrcpyn(text + length + 1, reason, FAILURE_SIZE - length - 1);
      style |= MB_NOTE_LAST_LINE;
    }
  }
  MessageBox(sfx.mainDialog, text, title, style);
  return 0;
}

// The program associated with zip files, started on our own file (itself a zip archive
// with the stub in front). Shift held skips the association altogether.
uint16_t RunArchiver() {
  if (GetKeyState(VK_SHIFT) < 0) return ArchiverNotFound();

  char commandLine[ARCHIVER_SIZE];
  if (GetProfileString(MessageText(MSG_ASSOCIATION_SECTION), "zip", "", commandLine, ARCHIVER_SIZE - 1) == 0)
    return ArchiverNotFound();

  // Only the program is kept; the arguments of the association are dropped.
  char* cut = std::strchr(commandLine, ' ');
  if (cut)
    *cut = 0;
  else
    cut = commandLine + lstrlen(commandLine);
  if (lstrcmpi(PathFileName(commandLine), MessageText(MSG_ARCHIVER_NAME)) == 0) return ArchiverNotFound();

  // The short form is asked for in the file system's form and shown in the user's, like
  // every path handed to a program. What does not fit the buffer is cut off.
  char oemPath[PATH_SIZE];
  char shortPath[PATH_SIZE];
  AnsiToOem(sfx.selfPath, oemPath);
  GetShortPath(shortPath, oemPath);
  OemToAnsi(shortPath, shortPath);
  char* after = cut + 1;
  int room = static_cast<int>(commandLine + ARCHIVER_SIZE - after);
  if (room > 1) {
    *cut = ' ';
    lstrcpyn(after, shortPath, room);
  }
  return RunCommand(commandLine);
}
