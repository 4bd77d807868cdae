// Shared pieces of the window services on Windows: texts, the procedures of our classes
// and dialogs, and the translation between the two message layouts.
//
// The program speaks the 3.x message layout: WM_COMMAND carries the control id alone in
// wParam and the notification in lParam's high word, and the button and edit messages
// are numbered from WM_USER. The system speaks the 32-bit layout. Messages from our code
// to the system go through ToSystem, messages from the system to our procedures through
// FromSystem.
#pragma once

#include <string>

#include "platform/user.h"
#include "platform/win32/win_api.h"

namespace user {

// UTF-8 to UTF-16 and back; a byte count of -1 takes the text to its NUL.
std::wstring Wide(const char* text, int length = -1);
std::string Narrow(const std::wstring& text);

struct Message {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
Message ToSystem(HWND target, UINT message, WPARAM wParam, LPARAM lParam);
Message FromSystem(UINT message, WPARAM wParam, LPARAM lParam);

// Our procedure for a window of one of our classes, or null for a window of the system's.
WNDPROC ProcedureOf(HWND hwnd);

// Installs the bridge's handlers; every entry point that can reach a procedure calls it.
void InstallHandlers();

}  // namespace user
