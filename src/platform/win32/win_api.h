// The narrow bridge to the Windows API.
//
// The stub's own interface (kernel.h, user.h, gdi.h) declares types and constants under the
// names that Windows' headers use as well (DWORD, RECT, WM_CREATE, ...), with other
// definitions, so no file can include both. The files that implement our interface include
// ours and call the functions below; the files named win_api_*.cpp include the system's
// headers and implement these. Everything here speaks in plain types: handles are void*,
// texts are UTF-8 (std::string) or UTF-16 (std::wstring), errors are the system's codes.
#pragma once

#include <cstdint>
#include <string>

namespace w32 {

using Handle = void*;

// --- text ---------------------------------------------------------------------------
// Names travel through the stub in UTF-8; the system takes UTF-16.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
// A text in the system's OEM code page, in UTF-8.
std::string OemToUtf8(const std::string& oem);

// --- files --------------------------------------------------------------------------
enum class Disposition { CreateNew, CreateAlways, OpenExisting, OpenAlways, TruncateExisting };

struct OpenResult {
  Handle handle = nullptr;  // null on failure
  uint32_t error = 0;       // the system's code on failure
  bool existed = false;     // the name was there before (OpenAlways, CreateAlways)
  bool regularFile = true;  // a file on disk, not a folder, device or pipe
  bool reparsePoint = false;  // a link or junction, opened as itself
};

// access: 0 read, 1 write, 2 both. Writing opens never follow a link or junction as the
// final component: they open it as itself and report it.
OpenResult OpenFile(const std::wstring& path, int access, Disposition disposition, bool readOnly);
bool CloseFile(Handle file);
// Bytes read or written, or -1 with the system's code in error.
int64_t ReadFile(Handle file, void* data, uint32_t count, uint32_t& error);
int64_t WriteFile(Handle file, const void* data, uint32_t count, uint32_t& error);
bool Truncate(Handle file);  // the end of the file at the current position
// whence 0 from the start, 1 from here, 2 from the end; the new position or -1.
int64_t Seek(Handle file, int64_t offset, int whence);
// The last write time as local DOS date and time; set: false when the system refuses.
bool GetDosTime(Handle file, uint16_t& date, uint16_t& time);
bool SetDosTime(Handle file, uint16_t date, uint16_t time);

// --- names and folders ----------------------------------------------------------------
constexpr uint32_t ATTR_READONLY = 0x01, ATTR_HIDDEN = 0x02, ATTR_SYSTEM = 0x04,
                   ATTR_DIRECTORY = 0x10, ATTR_ARCHIVE = 0x20, ATTR_REPARSE = 0x400;
constexpr uint32_t NO_ATTRIBUTES = 0xFFFFFFFF;

// The attributes of a name (a link or junction as itself), or NO_ATTRIBUTES with error set.
uint32_t Attributes(const std::wstring& path, uint32_t& error);
// A file or folder by its identity: the volume's serial number and the file's number on it.
struct FileId {
  uint32_t volume;
  uint64_t index;
  bool operator==(const FileId& other) const { return volume == other.volume && index == other.index; }
};
// Of the file or folder path names (a link or junction as itself), or of an open file.
bool IdentityOf(const std::wstring& path, FileId& id);
bool IdentityOf(Handle file, FileId& id);

// Removes the name path: a file, or a link or junction as itself (never what it leads to),
// read-only, hidden or system ones too; a real folder is refused (ERROR_ACCESS_DENIED), and
// so is a link the system cannot open as itself (Wine's view of a symbolic link of the
// system below). True also when the name is gone already.
bool RemoveName(const std::wstring& path, uint32_t& error);
// Removes the name path, as RemoveName does, only when what it names (a link or junction
// as itself) is a file or folder whose identity made knows; a folder only when empty.
void RemoveIfMade(const std::wstring& path, bool (*made)(const FileId&));
bool MakeFolder(const std::wstring& path, uint32_t& error);
bool ChangeFolder(const std::wstring& path, uint32_t& error);
// The current folder of now is remembered (one at a time), and made current again later;
// nothing is changed when it could not be remembered.
void RememberCurrentFolder();
void ReturnToRememberedFolder();

struct Found {
  uint32_t attributes;
  uint64_t created, accessed, written;  // file times: 100 ns units since 1601, UTC
  uint64_t size;
  std::wstring name;
};
// The first match of a pattern (* and ? in its last component), or false with error set.
bool FindFirst(const std::wstring& pattern, Found& found, uint32_t& error);
// A file time as local DOS date and time.
void DosTimeOf(uint64_t fileTime, uint16_t& date, uint16_t& time);
// The short (8.3) or long form of a path; empty when the system has none.
std::wstring ShortPath(const std::wstring& path);
std::wstring LongPath(const std::wstring& path);
// The volume of root: its file system's name, flags (case kept, long names) and limits.
bool VolumeInfo(const std::wstring& root, std::wstring& fileSystem, uint32_t& longestName);

// --- the program and the system -------------------------------------------------------
std::wstring ModulePath(Handle module);  // null: this program
Handle ModuleByPath(const std::wstring& path);  // a loaded module whose file is path
// Libraries load from the system folder only: never the program's own folder, the current
// folder or PATH, where anybody who can put a file there could plant a library of that name.
// RestrictLibrarySearch makes that the process's rule for every library loaded after it,
// also those the system loads on its own behalf; it is the first thing the program does.
void RestrictLibrarySearch();
Handle LoadModule(const std::wstring& name);  // a bare name, from the system folder
void* ProcAddress(Handle module, const char* name);
std::wstring CommandLineArguments();  // the program's command line after its own name
std::wstring EnvironmentBlock();  // NAME=value strings, each ended by a NUL, then a NUL
std::wstring WindowsFolder();
std::wstring SystemFolder();
// The value of an environment variable; empty when it is not set.
std::wstring EnvironmentVariable(const std::wstring& name);
// path made absolute against the current folder (and drive); empty when it cannot be.
std::wstring FullPath(const std::wstring& path);
std::wstring ProfileString(const std::wstring& section, const std::wstring& key);
uint32_t TickCount();
unsigned SetErrorMode(unsigned mode);

// Starts the program file (a full path) with commandLine in the current folder without
// waiting; the process handle (to wait on later) or null with the system's code in error.
Handle StartProcess(const std::wstring& program, const std::wstring& commandLine, int show, uint32_t& error);
// Waits for a process started above and gives its exit code.
uint32_t WaitForProcess(Handle process);

// Where the program's standard output (errors: standard error) goes: the handle it was
// given (a pipe or file of the process that started it), else the console of that
// process, attached; null when there is neither (started from the desktop).
Handle ReportOutput(bool errors);
// Writes UTF-8 text there: as UTF-16 to a console, as it stands to a pipe or file.
void WriteReport(Handle output, const std::string& utf8);

}  // namespace w32

// --- windows, dialogs and messages (win_api_user.cpp) ------------------------------------
namespace w32 {

// Every procedure of ours is reached through one handler: the bridge's window and dialog
// thunks call it with the system's message as it came.
using Handler = intptr_t (*)(void* hwnd, unsigned message, uintptr_t wParam, intptr_t lParam);
void SetWindowHandler(Handler handler);  // for windows of the classes registered here
void SetDialogHandler(Handler handler);  // for dialogs run by DialogBox

struct Msg {
  void* hwnd;
  unsigned message;
  uintptr_t wParam;
  intptr_t lParam;
  uint32_t time;
  int x, y;
};

bool RegisterWindowClass(const std::wstring& name, unsigned style, int classExtra, int windowExtra,
                         void* cursor, bool background);
void* MakeWindow(const std::wstring& className, const std::wstring& text, uint32_t style, int x, int y,
                   int width, int height, void* parent, void* menu);
bool DestroyWindow(void* hwnd);
intptr_t DefaultWindowProc(void* hwnd, unsigned message, uintptr_t wParam, intptr_t lParam);
// A modal dialog from a template in the 32-bit layout; param reaches WM_INITDIALOG.
intptr_t RunDialog(const void* dialogTemplate, void* owner, intptr_t param);
bool EndDialog(void* dialog, intptr_t result);
int ShowMessageBox(void* owner, const std::wstring& text, const std::wstring& caption, unsigned style);
intptr_t Send(void* hwnd, unsigned message, uintptr_t wParam, intptr_t lParam);
bool Post(void* hwnd, unsigned message, uintptr_t wParam, intptr_t lParam);
bool Peek(Msg& msg, void* hwnd, unsigned first, unsigned last, unsigned remove);
// Whether anything is in the thread's queue (input, posted or sent messages, timers, paint).
bool QueueHasMessages();
bool Translate(const Msg& msg);
intptr_t Dispatch(const Msg& msg);
bool HandleDialogMessage(void* dialog, Msg& msg);

std::wstring ClassName(void* hwnd);
void* DialogItem(void* dialog, int id);
void* Parent(void* hwnd);
int ControlId(void* hwnd);
bool IsWindow(void* hwnd);
bool IsWindowVisible(void* hwnd);
bool IsWindowEnabled(void* hwnd);
bool ShowWindow(void* hwnd, int command);
bool EnableWindow(void* hwnd, bool enable);
void SetText(void* hwnd, const std::wstring& text);
std::wstring WindowText(void* hwnd);
void* SetFocus(void* hwnd);
void* Focus();
void* LastActivePopup(void* hwnd);
bool WindowRect(void* hwnd, int rect[4]);
bool ClientRect(void* hwnd, int rect[4]);
bool SetWindowPos(void* hwnd, void* after, int x, int y, int cx, int cy, unsigned flags);
int SystemMetrics(int index);
uint16_t WindowWord(void* hwnd, int offset);
uint16_t SetWindowWord(void* hwnd, int offset, uint16_t value);
bool InvalidateRect(void* hwnd, const int* rect, bool erase);
void UpdateWindow(void* hwnd);
// The device context of a paint, with the rectangle to paint; EndPaint closes it.
void* BeginPaint(void* hwnd, int rect[4], bool& erase);
void EndPaint(void* hwnd);
unsigned SetTimer(void* hwnd, unsigned id, unsigned milliseconds);
bool KillTimer(void* hwnd, unsigned id);
void* LoadSystemCursor(uintptr_t id);
void* SetCursor(void* cursor);
short KeyState(int virtualKey);

// --- drawing (win_api_gdi.cpp) --------------------------------------------------------------
struct Font {
  int height, width, escapement, orientation, weight;
  uint8_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
  std::wstring face;
};
void* CreateDisplayContext();
bool DeleteDC(void* hdc);
int DeviceCaps(void* hdc, int index);
void* MakeFont(const Font& font);
void* SelectObject(void* hdc, void* object);
bool DeleteObject(void* object);
uint32_t SysColor(int index);
uint32_t SetBkColor(void* hdc, uint32_t colour);
uint32_t SetTextColor(void* hdc, uint32_t colour);
uint32_t BkColor(void* hdc);
unsigned SetTextAlign(void* hdc, unsigned align);
bool TextExtent(void* hdc, const std::wstring& text, int& width, int& height);
bool PutText(void* hdc, int x, int y, unsigned options, const int* rect, const std::wstring& text);

}  // namespace w32
