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
bool MakeFolder(const std::wstring& path, uint32_t& error);
bool ChangeFolder(const std::wstring& path, uint32_t& error);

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
Handle LoadLibrary(const std::wstring& name);
void* ProcAddress(Handle module, const char* name);
std::wstring CommandLineArguments();  // the program's command line after its own name
std::wstring EnvironmentBlock();  // NAME=value strings, each ended by a NUL, then a NUL
std::wstring WindowsFolder();
std::wstring ProfileString(const std::wstring& section, const std::wstring& key);
uint32_t TickCount();
unsigned SetErrorMode(unsigned mode);

// Starts a command line in the current folder without waiting; the process handle (to
// wait on later) or null with the system's code in error.
Handle StartProcess(const std::wstring& commandLine, int show, uint32_t& error);
// Waits for a process started above and gives its exit code.
uint32_t WaitForProcess(Handle process);

}  // namespace w32
