// The test seam: lets a test set the system's answers and read what the program did.
//
// In a normal run no seam is installed and every service asks the real system. A test
// installs one (InstallSeam) for its duration; each service then consults it first. Only
// tests and the platform layer include this header; subsystem code never does.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/user.h"

struct MessageBoxCall {
  HWND owner;
  std::string text;
  std::string caption;
  UINT style;
};

// One ExtTextOut as drawn: window-relative pixels and the colours in force.
struct TextOutCall {
  HWND hwnd;  // the window painted (null for a screen device context)
  int x, y;
  UINT options;  // ETO_OPAQUE, ETO_CLIPPED
  UINT align;    // TA_CENTER etc.
  RECT rect;     // the opaque / clipping rectangle
  std::string text;
  DWORD textColour;
  DWORD backColour;
};

struct PlatformSeam {
  // --- system answers --------------------------------------------------------------
  std::optional<DWORD> version;   // GetVersion
  std::optional<DWORD> winFlags;  // GetWinFlags

  // Every DOS call is shown here first. Return true when the hook answered it (regs then
  // hold the answer, carry included); false lets the real service run.
  std::function<bool(DosRegs& regs)> dos;
  // The AX (function number) of every DOS call, in order, whoever answered it.
  std::vector<WORD> dosCalls;

  // Return true to make this allocation (LocalAlloc, GlobalAlloc) fail.
  std::function<bool(size_t size)> failAllocation;

  // GetModuleHandle: a non-null answer means "name is a loaded module" and
  // moduleFileName gives what GetModuleFileName answers for it.
  std::function<HMODULE(const char* name)> moduleHandle;
  std::string moduleFileName;

  std::optional<std::string> environment;  // GetDOSEnvironment, strings joined by NULs
  std::function<UINT(const char* commandLine, UINT show)> winExec;
  std::function<int(const char* section, const char* key, char* buffer, int size)> profile;
  std::optional<short> shiftState;  // GetKeyState(VK_SHIFT)
  std::optional<bool> timersAvailable;  // false: SetTimer answers 0
  std::optional<bool> fontsAvailable;   // false: CreateFontIndirect answers 0

  // A virtual clock in milliseconds: when set, timers run on it (and a test moves it on)
  // instead of the system's tick count.
  std::optional<DWORD> clock;

  // --- drawing -----------------------------------------------------------------------
  std::vector<TextOutCall> textOuts;  // every ExtTextOut, in order
  int gdiObjects = 0;                 // fonts and device contexts made and not yet deleted

  // --- the user --------------------------------------------------------------------
  // Every message box is recorded here. When answerMessageBox is set it chooses the
  // button and no box is shown; otherwise the box runs as a dialog of the window manager.
  std::vector<MessageBoxCall> messageBoxes;
  std::function<int(const MessageBoxCall& call)> answerMessageBox;
  // Every ShowNote, in order (owner and style 0).
  std::vector<MessageBoxCall> notes;

  // Called by a modal loop of the window manager (dialog, message box, or the drain of a
  // pass) when its queue is empty and it would wait for the user: a test feeds input here
  // (PostMessage, SendKey, ...). Returning false means the user has nothing more to do;
  // the loop then acts as if the system Close was chosen, so no test can hang.
  std::function<bool(HWND active)> idle;
};

void InstallSeam(PlatformSeam* seam);  // null removes it
PlatformSeam* CurrentSeam();
