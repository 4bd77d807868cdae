// MainDlgProc: the main dialog's procedure and its initial state (placement, texts, the
// default folder, the run check box, the unattended start).
#include <cstring>

#include "fileio/names.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "ui/ui.h"

namespace {

constexpr int INTRO_ID = 101;
constexpr int OVERWRITE_ID = 102;
constexpr int LONG_COMMAND_ID = 103;
constexpr int HELP_ID = 104;
constexpr int FOLDER_ID = 106;
constexpr int RUN_ID = 111;
constexpr int ABOUT_ID = 112;
constexpr int ARCHIVER_ID = 113;
constexpr int COMPOSE_SIZE = 300;
constexpr int WINDOWS_FOLDER_LIMIT = 251;
// A command longer than this does not fit behind the run label and gets its own line.
constexpr int SHORT_COMMAND = 10;

// The folder that holds the program: its path without the last backslash and what follows.
// A program in a root folder gives the drive alone; a path without a backslash gives "".
void OwnFolder(char* folder) {
  GetModuleFileName(sfx.instance, folder, PATH_SIZE - 1);
  int at = lstrlen(folder) - 1;
  while (at > 0 && folder[at] != '\\') --at;
  if (at >= 0) folder[at] = 0;
  GetLongPath(folder, folder);
}

// The value of TEMP, matched with its case: temp=... is another variable.
void TempFromEnvironment(char* folder) {
  const char* name = MessageText(14);
  size_t nameLength = std::strlen(name);
  for (const char* entry = GetDOSEnvironment(); entry && *entry; entry += std::strlen(entry) + 1) {
    if (std::strncmp(entry, name, nameLength) == 0) {
      lstrcpyn(folder, entry + nameLength, sizeof sfx.targetFolder);
      return;
    }
  }
}

void DefaultFolder(HWND hwnd) {
  if (sfx.targetFolder[0]) {
    if (lstrcmpi(sfx.targetFolder, ".") == 0) OwnFolder(sfx.targetFolder);
    if (sfx.targetFolder[0]) OemToAnsi(sfx.targetFolder, sfx.targetFolder);
  }
  if (!sfx.targetFolder[0]) TempFromEnvironment(sfx.targetFolder);
  if (!sfx.targetFolder[0]) {
    GetWindowsDirectory(sfx.targetFolder, WINDOWS_FOLDER_LIMIT);
    lstrcat(sfx.targetFolder, MessageText(12));
  }
  SetDlgItemText(hwnd, FOLDER_ID, sfx.targetFolder);
}

void RunCheckBox(HWND hwnd) {
  if (!sfx.command[0]) {
    ShowWindow(GetDlgItem(hwnd, RUN_ID), SW_HIDE);
    return;
  }
  OemToAnsi(sfx.command, sfx.command);
  SendDlgItemMessage(hwnd, RUN_ID, BM_SETCHECK, 1, 0);
  lstrcpyn(sfx.runLabel, MessageText(19), sizeof sfx.runLabel);
  if (lstrlen(sfx.command) > SHORT_COMMAND)
    SetDlgItemText(hwnd, LONG_COMMAND_ID, sfx.command);
  else
    lstrcat(sfx.runLabel, sfx.command);
  SetDlgItemText(hwnd, RUN_ID, sfx.runLabel);
}

BOOL InitMainDialog(HWND hwnd) {
  CenterDialog(hwnd);
  SendDlgItemMessage(hwnd, OVERWRITE_ID, BM_SETCHECK, sfx.overwriteAll, 0);
  HWND meter = GetDlgItem(hwnd, METER_ID);
  if (meter) ShowWindow(meter, SW_HIDE);
  sfx.extracting = 0;

  char oemPath[PATH_SIZE];
  AnsiToOem(sfx.selfPath, oemPath);
  GetLongPath(sfx.selfPath, oemPath);
  OemToAnsi(sfx.selfPath, sfx.selfPath);
  const char* fileName = PathFileName(sfx.selfPath);

  char text[COMPOSE_SIZE];
  wsprintfN(text, sizeof text, MessageText(16), fileName);
  SetDlgItemText(hwnd, INTRO_ID, text);
  wsprintfN(text, sizeof text, "%s [%s]", title, fileName);
  SetWindowText(hwnd, text);

  SendDlgItemMessage(hwnd, FOLDER_ID, EM_LIMITTEXT, PATH_UNITS, 0);
  DefaultFolder(hwnd);
  sfx.mainDialog = hwnd;
  RunCheckBox(hwnd);

  // Posted, not sent: the pass starts once the dialog is up and its loop runs.
  if (sfx.autoMode) PostMessage(hwnd, WM_COMMAND, IDOK, 0);
  return TRUE;
}

BOOL MainCommand(HWND hwnd, WPARAM id) {
  switch (id) {
    case IDOK:
      return UnzipCommand(hwnd);
    case IDCANCEL:
      EndDialog(hwnd, 1);
      return TRUE;
    case HELP_ID:
      ShowHelp();
      return TRUE;
    case ABOUT_ID:
      MessageBox(hwnd, MessageText(34), title, MB_OK);
      return TRUE;
    case ARCHIVER_ID:
      if (RunArchiver()) EndDialog(hwnd, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CenterDialog(HWND hwnd) {
  RECT rect;
  GetWindowRect(hwnd, &rect);
  int16_t x = static_cast<int16_t>(
      static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2);
  int16_t y = static_cast<int16_t>(
      static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2);
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

BOOL MainDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return InitMainDialog(hwnd);
    case WM_COMMAND:
      return MainCommand(hwnd, wParam & 0xFFFF);
    case WM_TIMER:
      if ((wParam & 0xFFFF) == METER_TIMER_ID) MeterTimer(hwnd);
      return TRUE;
    default:
      return FALSE;
  }
}
