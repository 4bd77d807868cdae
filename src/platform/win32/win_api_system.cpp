// The bridge's text, module, environment and process calls, on the Windows API.
#include <windows.h>

#include "platform/win32/win_api.h"

namespace w32 {

namespace {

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
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

Handle ModuleByPath(const std::wstring& path) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &module)) return nullptr;
  return module;
}

Handle LoadModule(const std::wstring& name) {
  // A library that is missing must not bring up the system's own error box.
  UINT old = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(name.c_str());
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
  std::wstring copy(block, static_cast<size_t>(end - block) + 1);
  FreeEnvironmentStringsW(block);
  return copy;
}

std::wstring WindowsFolder() {
  wchar_t buffer[MAX_PATH];
  UINT n = GetWindowsDirectoryW(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring(L"C:\\Windows");
}

std::wstring ProfileString(const std::wstring& section, const std::wstring& key) {
  wchar_t buffer[1024];
  DWORD n = GetProfileStringW(section.c_str(), key.c_str(), L"", buffer, 1024);
  return std::wstring(buffer, n);
}

uint32_t TickCount() { return GetTickCount(); }

unsigned SetErrorMode(unsigned mode) { return ::SetErrorMode(mode); }

Handle StartProcess(const std::wstring& commandLine, int show, uint32_t& error) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION process{};
  std::wstring line = commandLine;  // CreateProcessW may write into its command line
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    error = GetLastError();
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

uint32_t WaitForProcess(Handle process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code;
}

Handle ReportOutput(bool errors) {
  HANDLE given = GetStdHandle(errors ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (given && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN) return given;
  static HANDLE console = [] {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }();
  return console == INVALID_HANDLE_VALUE ? nullptr : console;
}

void WriteReport(Handle output, const std::string& utf8) {
  DWORD mode = 0, done = 0;
  if (GetConsoleMode(output, &mode)) {
    std::wstring wide = Wide(utf8);
    WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    return;
  }
  for (size_t at = 0; at < utf8.size(); at += done) {
    if (!::WriteFile(output, utf8.data() + at, static_cast<DWORD>(utf8.size() - at), &done, nullptr) || done == 0)
      return;
  }
}

}  // namespace w32
