// The dialogs: the main dialog, the progress meter and status line, the password dialog.
#pragma once

#include "gen/stub_names.h"  // IDC_...: the dialogs' controls by name
#include "platform/platform.h"
#include "ui/progress.h"

constexpr UINT METER_SETRANGE = 0x0400;
constexpr UINT METER_GETRANGE = 0x0401;
constexpr UINT METER_SETPOS = 0x0402;
constexpr UINT METER_GETPOS = 0x0403;
constexpr UINT METER_TIMER_ID = 69;

BOOL MainDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void SetupCtl3d(uint16_t enable, HINSTANCE instance);
void ShowHelp();
uint16_t RunCommand(const char* commandLine);
uint16_t RunArchiver();

ATOM RegisterMeterClass(HINSTANCE instance);
LRESULT MeterWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
HFONT SelectMeterFont(HDC hdc, HFONT font, int create);
void FormatUnzipping(char* buffer, size_t size);

uint16_t AskPassword(HWND owner);
BOOL PasswordDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Wipes and frees the password block, if one is held.
void ReleasePassword();

// The folder the dialog shows at start, in sfx.targetFolder (ANSI): the configured one
// ("." the program's own folder), else TEMP, else the Windows folder's TEMP.
void ResolveDefaultFolder();

// A report of the setup file's own switches (help, list, test): on the console the program
// was started from, else in one message box, where a long report is cut after its first
// lines with a line that says how many more there are. BeginReport starts one, ReportLine
// adds a line (ANSI), ReportSummaryLine one that a box keeps after the cut, EndReport
// shows the box when there is no console.
void BeginReport();
void ReportLine(const char* line);
void ReportSummaryLine(const char* line);
void EndReport();

// Pieces of the main dialog shared by its files.
void CenterDialog(HWND hwnd);          // centres a dialog on the screen
BOOL UnzipCommand(HWND hwnd);          // the Unzip command (IDOK)
void MeterTimer(HWND dialog);          // the meter timer's rule, at each tick
// The folder that the dialog put into its field at the start (ANSI; empty when there was
// none to give).
const char* DefaultFolderShown();
