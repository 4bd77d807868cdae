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

// Pieces of the main dialog shared by its files.
void CenterDialog(HWND hwnd);          // centres a dialog on the screen
BOOL UnzipCommand(HWND hwnd);          // the Unzip command (IDOK)
void MeterTimer(HWND dialog);          // the meter timer's rule, at each tick
// The folder that the dialog put into its field at the start (ANSI; empty when there was
// none to give).
const char* DefaultFolderShown();
