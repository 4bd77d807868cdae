// The bridge's text, module, environment and process calls, on the Windows API.
#include <windows.h>

#include "platform/win32/win_api.h"

namespace w32 {

namespace {

// Supplies texts, modules, environment, profile values and child processes in plain types. Decode
// and Utf8 convert in two passes, the first for the size and the second to fill a string of that
// length. Text in system or stack buffers is copied into a string before the buffer goes away. A
// handle from StartProcess is closed by WaitForProcess, so it can be waited on once.
std::wstring Decode(const std::string& text, UINT codePage) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

}  // namespace

std::wstring Wide(const std::string& utf8) { return Decode(utf8, CP_UTF8); }

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  // The explicit length lets NULs inside the text come through, which a block from
  // EnvironmentBlock depends on.
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
  return text;
}

std::string OemToUtf8(const std::string& oem) { return Utf8(Decode(oem, CP_OEMCP)); }

std::wstring ModulePath(Handle module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(static_cast<HMODULE>(module), path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A path that does not fit returns the buffer's size, so 260 of 260 means another round with
    // 520; only a smaller count is a whole path.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

Handle ModuleByPath(const std::wstring& path) {
  HMODULE module = nullptr;
  // The lookup adds no reference, so the caller must not free the module for it.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &module)) return nullptr;
  return module;
}

namespace {

// Not in every system's kernel32 (it came with an update of Windows 7): looked up by name.
constexpr DWORD SEARCH_SYSTEM32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
bool searchRestricted = false;  // SetDefaultDllDirectories took the rule

}  // namespace

void RestrictLibrarySearch() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  using SetDirectories = BOOL(WINAPI*)(DWORD);
  auto set = kernel ? reinterpret_cast<SetDirectories>(
                          reinterpret_cast<void (*)()>(::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                    : nullptr;
  searchRestricted = set && set(SEARCH_SYSTEM32);
  // Where the rule is not known, the current folder at least leaves the search.
  if (!searchRestricted) SetDllDirectoryW(L"");
}

Handle LoadModule(const std::wstring& name) {
  if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) return nullptr;
  // A library that is missing must not bring up the system's own error box.
  UINT old = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExW(name.c_str(), nullptr, SEARCH_SYSTEM32);
  // A system that does not know the flag refuses it as a bad parameter: then the library is
  // named by its full path in the system folder.
  if (!module && !searchRestricted && GetLastError() == ERROR_INVALID_PARAMETER) {
    std::wstring folder = SystemFolder();
    if (!folder.empty()) module = LoadLibraryW((folder + L"\\" + name).c_str());
  }
  ::SetErrorMode(old);
  return module;
}

void* ProcAddress(Handle module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

// The program's own name ends at the first blank outside double quotes, as the system's
// start-up code reads it; the blanks after it belong to neither.
std::wstring CommandLineArguments() {
  const wchar_t* line = GetCommandLineW();
  bool quoted = false;
  // In "C:\My App\a.exe" -x the quoted blank is passed over; the loop stops after the closing
  // quote and -x is returned.
  for (; *line; ++line) {
    if (*line == L'"') quoted = !quoted;
    else if (!quoted && (*line == L' ' || *line == L'\t')) break;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

std::wstring EnvironmentBlock() {
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return std::wstring(2, L'\0');
  const wchar_t* end = block;
  while (*end) end += wcslen(end) + 1;
  // With A=1 and B=2 in the block, end is at offset 8, on the closing NUL, and 9 characters are
  // copied to include it.
  std::wstring copy(block, static_cast<size_t>(end - block) + 1);
  FreeEnvironmentStringsW(block);
  return copy;
}

std::wstring WindowsFolder() {
  wchar_t buffer[MAX_PATH];
  UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring(L"C:\\Windows");
}

std::wstring SystemFolder() {
  wchar_t buffer[MAX_PATH];
  UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

std::wstring EnvironmentVariable(const std::wstring& name) {
  DWORD n = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(name.c_str(), value.data(), n);
  value.resize(n < value.size() ? n : 0);
  return value;
}

std::wstring FullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(n < full.size() ? n : 0);
  return full;
}

std::wstring ProfileString(const std::wstring& section, const std::wstring& key) {
  wchar_t buffer[1024];
  // A missing key and an empty value both come back empty; a value over 1023 characters is cut.
  DWORD n = GetProfileStringW(section.c_str(), key.c_str(), L"", buffer, 1024);
  return std::wstring(buffer, n);
}

uint32_t TickCount() { return GetTickCount(); }

unsigned SetErrorMode(unsigned mode) { return ::SetErrorMode(mode); }

Handle StartProcess(const std::wstring& program, const std::wstring& commandLine, int show, uint32_t& error) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION process{};
  std::wstring line = commandLine;  // CreateProcessW may write into its command line
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    error = GetLastError();
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

uint32_t WaitForProcess(Handle process) {
  WaitForSingleObject(process, INFINITE);
  // This is the answer when the exit code cannot be read.
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code;
}

}  // namespace w32
