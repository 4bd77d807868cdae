// MainDlgProc: the main dialog's procedure and its initial state (placement, texts, the
// default folder, the run check box, the unattended start).
#include <cstring>

#include "fileio/names.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "ui/ui.h"

namespace {

constexpr int COMPOSE_SIZE = 300;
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
  const char* name = MessageText(MSG_TEMP_VARIABLE);
  size_t nameLength = std::strlen(name);
  for (const char* entry = GetDOSEnvironment(); entry && *entry; entry += std::strlen(entry) + 1) {
    if (std::strncmp(entry, name, nameLength) == 0) {
      lstrcpyn(folder, entry + nameLength, sizeof sfx.targetFolder);
      return;
    }
  }
}

// The folder put into the field at the start (ANSI): the Unzip command tells by it whether
// the user typed another one.
char defaultFolder[PATH_SIZE];

// The archive's folder, or the one named on the command line, else TEMP. Without a TEMP
// the field stays empty: the last resort of old, a folder below the Windows folder, is a
// name shared by every user of the machine (where whoever comes first decides what it
// is), so a run without TEMP unzips only into a folder that the user names.
void DefaultFolder(HWND hwnd) {
  if (sfx.targetFolder[0]) {
    if (lstrcmpi(sfx.targetFolder, ".") == 0) OwnFolder(sfx.targetFolder);
    if (sfx.targetFolder[0]) OemToAnsi(sfx.targetFolder, sfx.targetFolder);
  }
  if (!sfx.targetFolder[0]) {
    // The user's environment names it (or it is the run's own): the user's choice.
    TempFromEnvironment(sfx.targetFolder);
    sfx.targetChosen = 1;
  }
  lstrcpyn(defaultFolder, sfx.targetFolder, sizeof defaultFolder);
  SetDlgItemText(hwnd, IDC_FOLDER, sfx.targetFolder);
}

void RunCheckBox(HWND hwnd) {
  if (!sfx.command[0]) {
    ShowWindow(GetDlgItem(hwnd, IDC_RUN), SW_HIDE);
    return;
  }
  OemToAnsi(sfx.command, sfx.command);
  SendDlgItemMessage(hwnd, IDC_RUN, BM_SETCHECK, 1, 0);
  lstrcpyn(sfx.runLabel, MessageText(MSG_RUN_LABEL), sizeof sfx.runLabel);
  if (lstrlen(sfx.command) > SHORT_COMMAND)
    SetDlgItemText(hwnd, IDC_LONG_COMMAND, sfx.command);
  else
    lstrcat(sfx.runLabel, sfx.command);
  SetDlgItemText(hwnd, IDC_RUN, sfx.runLabel);
}

BOOL InitMainDialog(HWND hwnd) {
  CenterDialog(hwnd);
  SendDlgItemMessage(hwnd, IDC_OVERWRITE, BM_SETCHECK, sfx.overwriteAll, 0);
  HWND meter = GetDlgItem(hwnd, IDC_METER);
  if (meter) ShowWindow(meter, SW_HIDE);
  sfx.extracting = 0;

  char oemPath[PATH_SIZE];
  AnsiToOem(sfx.selfPath, oemPath);
  GetLongPath(sfx.selfPath, oemPath);
  OemToAnsi(sfx.selfPath, sfx.selfPath);
  const char* fileName = PathFileName(sfx.selfPath);

  char text[COMPOSE_SIZE];
  wsprintfN(text, sizeof text, MessageText(MSG_DIALOG_INTRO), fileName);
  SetDlgItemText(hwnd, IDC_INTRO, text);
  wsprintfN(text, sizeof text, "%s [%s]", title, fileName);
  SetWindowText(hwnd, text);

  SendDlgItemMessage(hwnd, IDC_FOLDER, EM_LIMITTEXT, PATH_UNITS, 0);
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
    case IDC_HELP:
      ShowHelp();
      return TRUE;
    case IDC_ABOUT:
      MessageBox(hwnd, MessageText(MSG_ABOUT), title, MB_OK);
      return TRUE;
    case IDC_RUN_ARCHIVER:
      if (RunArchiver()) EndDialog(hwnd, 1);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

const char* DefaultFolderShown() { return defaultFolder; }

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
