// The Unzip command: reads the user's choices, sets up the progress display, asks for the
// password, runs one extraction pass, reports it and may start the archive's command.
//
// From the first Unzip on, Close is the default button for the rest of the dialog's life.
// The Unzip button is disabled while the command runs and enabled again on every way out.
#include <cstring>

#include "extract/extract.h"
#include "fileio/names.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "ui/ui.h"

namespace {

constexpr int RESULT_SIZE = 300;

// The batch front end's line after the report.
const char unzippedToText[] = "Unzipped to %s";

// The author's command, with the words given after "--" on the command line appended as
// further arguments (each already written the way the platform's command line keeps one
// word). The line is as long as the two: cutting it could drop a word or part of one.
uint16_t RunAuthorCommand() {
  if (!sfx.commandArguments) return RunCommand(sfx.command);
  size_t length = static_cast<size_t>(lstrlen(sfx.command));
  size_t size = length + 1 + static_cast<size_t>(lstrlen(sfx.commandArguments)) + 1;
  char* line = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, size));
  if (!line) ShowFatal(noMemoryText);
  lstrcpyn(line, sfx.command, static_cast<int>(size));
  line[length] = ' ';
  lstrcpyn(line + length + 1, sfx.commandArguments, static_cast<int>(size - length - 1));
  uint16_t started = RunCommand(line);
  LocalFree(line);
  return started;
}

void EnableUnzip(HWND hwnd, BOOL enable) { EnableWindow(GetDlgItem(hwnd, IDOK), enable); }

// The meter starts empty; without a timer to decide later it replaces the status line now.
void StartProgress(HWND hwnd) {
  sfx.meterShown = 0;
  HWND meter = GetDlgItem(hwnd, IDC_METER);
  if (!meter) return;
  SendMessage(meter, METER_SETPOS, 0, 0);
  SendMessage(meter, METER_SETRANGE, 100, 0);
  sfx.meterTimer = static_cast<uint16_t>(SetTimer(hwnd, METER_TIMER_ID, 500, nullptr));
  if (!sfx.meterTimer) {
    HWND status = GetDlgItem(hwnd, IDC_STATUS_LINE);
    if (status) ShowWindow(status, SW_HIDE);
    ShowWindow(meter, SW_SHOW);
    sfx.meterShown = 1;
  }
}

void EndProgress(HWND hwnd) {
  HWND meter = GetDlgItem(hwnd, IDC_METER);
  if (meter) SendMessage(meter, METER_SETPOS, 100, 0);
  InvalidateRect(hwnd, nullptr, FALSE);
  if (sfx.meterShown && meter) {
    ShowWindow(meter, SW_HIDE);
    ShowWindow(GetDlgItem(hwnd, IDC_STATUS_LINE), SW_SHOW);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  if (sfx.meterTimer) KillTimer(hwnd, METER_TIMER_ID);
  sfx.meterTimer = 0;
  SetDlgItemText(hwnd, IDC_STATUS_LINE, "");
}

// After a successful pass: the count, then the command in the target folder.
void ReportSuccess(HWND hwnd) {
  char text[RESULT_SIZE];
  // The count as it is: a zip64 archive may hold more than a 16-bit counter can.
  wsprintfN(text, sizeof text, MessageText(MSG_FILES_UNZIPPED), static_cast<int>(sfx.filesExtracted & INT32_MAX));
  SetDlgItemText(hwnd, IDC_STATUS_LINE, text);
  if (!sfx.autoMode) MessageBox(sfx.mainDialog, text, title, MB_OK);
  char where[RESULT_SIZE];
  char folder[PATH_SIZE];
  OemToAnsi(sfx.targetFolder, folder);
  wsprintfN(where, sizeof where, unzippedToText, folder);
  NotePassDone(title, text, sfx.autoMode ? FALSE : TRUE, where);

  if (SendDlgItemMessage(hwnd, IDC_RUN, BM_GETCHECK, 0, 0)) {
    if (SelectDriveAndDir(sfx.targetFolder) != 0) {
      sfx.commandRun = COMMAND_NOT_STARTED;
      MessageBox(sfx.mainDialog, MessageText(MSG_CANNOT_CHANGE_FOLDER), title, MB_OK);
    } else {
      if (sfx.command[0] && !RunAuthorCommand()) sfx.commandRun = COMMAND_NOT_STARTED;
      EndDialog(hwnd, 1);
    }
  }
  if (sfx.autoMode) PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

BOOL UnzipCommand(HWND hwnd) {
  SendMessage(hwnd, DM_SETDEFID, IDCANCEL, 0);
  SendDlgItemMessage(hwnd, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, 1);
  SendDlgItemMessage(hwnd, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
  EnableUnzip(hwnd, FALSE);

  sfx.overwriteAll = SendDlgItemMessage(hwnd, IDC_OVERWRITE, BM_GETCHECK, 0, 0) ? 1 : 0;
  GetDlgItemText(hwnd, IDC_FOLDER, sfx.targetFolder, PATH_SIZE);
  // Another folder than the one the dialog gave is the user's own choice.
  if (std::strcmp(sfx.targetFolder, DefaultFolderShown()) != 0) sfx.targetChosen = 1;
  AnsiToOem(sfx.targetFolder, sfx.targetFolder);
  if (!sfx.targetFolder[0]) {
    sfx.stopBoxShown = 1;
    // Without a folder to offer (no TEMP could be had), the box says why the field is empty.
    MessageBox(hwnd, MessageText(DefaultFolderShown()[0] ? MSG_NO_FOLDER : MSG_NO_TEMP_FOLDER), title, MB_ICONSTOP);
    EnableUnzip(hwnd, TRUE);
    return TRUE;
  }

  SetDlgItemText(hwnd, IDC_STATUS_LINE, "");
  StartProgress(hwnd);
  sfx.bytesDone = 0;
  sfx.bytesShown = 0;

  if (!AskPassword(hwnd)) {
    EnableUnzip(hwnd, TRUE);
    return TRUE;
  }

  sfx.filesExtracted = 0;
  sfx.commandRun = COMMAND_NONE;  // the command belongs to the latest pass
  int result = RunExtraction();
  sfx.lastPass = result == 0 ? PASS_RAN_TO_END : PASS_STOPPED;
  EndProgress(hwnd);

  if (result != 0) {
    SetDlgItemText(hwnd, IDC_STATUS_LINE, MessageText(MSG_UNZIP_ABORTED));
    EndDialog(hwnd, 1);
  } else {
    ReportSuccess(hwnd);
  }
  EnableUnzip(hwnd, TRUE);
  return FALSE;
}
