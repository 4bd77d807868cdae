// Finding the program of a command line on Windows: split as the system's parser splits it,
// found by the rules of program_search.h, started by its full path.
#include "platform/win32/program_search.h"

#include <cwctype>

#include "platform/win32/win_api.h"

namespace w32 {

namespace {

// The extensions the system runs, in the order its command interpreter tries them.
const wchar_t* const runnable[] = {L".com", L".exe", L".bat", L".cmd"};

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool EndsWith(const std::wstring& name, const wchar_t* ending) {
  size_t n = wcslen(ending);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(name[name.size() - n + i]) != ending[i]) return false;
  return true;
}

bool HasRunnableExtension(const std::wstring& name) {
  for (const wchar_t* extension : runnable)
    if (EndsWith(name, extension)) return true;
  return false;
}

bool IsFile(const std::wstring& path) {
  uint32_t error = 0;
  uint32_t attributes = Attributes(path, error);
  return attributes != NO_ATTRIBUTES && !(attributes & ATTR_DIRECTORY);
}

// The first of the name's candidates that is a file in folder ("" for a name that carries
// its own folder).
std::wstring FindIn(const std::wstring& folder, const std::wstring& name) {
  std::wstring base = folder;
  if (!base.empty() && !IsSeparator(base.back())) base += L'\\';
  base += name;
  if (HasRunnableExtension(name)) return IsFile(base) ? base : std::wstring();
  for (const wchar_t* extension : runnable)
    if (IsFile(base + extension)) return base + extension;
  return {};
}

}  // namespace

std::wstring CommandProgram(const std::wstring& line, std::wstring& rest) {
  std::wstring program;
  bool quoted = false;
  size_t i = 0;
  while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
  for (; i < line.size(); ++i) {
    wchar_t c = line[i];
    if (c == L'"') quoted = !quoted;
    else if (!quoted && (c == L' ' || c == L'\t')) break;
    else program += c;
  }
  while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
  rest = line.substr(i);
  return program;
}

bool IsAbsoluteFolder(const std::wstring& folder) {
  if (folder.size() >= 3 && std::iswalpha(folder[0]) && folder[1] == L':' && IsSeparator(folder[2])) return true;
  return folder.size() >= 3 && IsSeparator(folder[0]) && IsSeparator(folder[1]) && !IsSeparator(folder[2]);
}

std::wstring FindProgram(const std::wstring& program) {
  if (program.empty()) return {};
  if (program.find_first_of(L"\\/:") != std::wstring::npos) {
    std::wstring full = FullPath(program);
    return full.empty() ? std::wstring() : FindIn(std::wstring(), full);
  }
  for (const std::wstring& folder : {SystemFolder(), WindowsFolder()})
    if (!folder.empty())
      if (std::wstring found = FindIn(folder, program); !found.empty()) return found;
  std::wstring path = EnvironmentVariable(L"PATH");
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    // An entry may be quoted, for the semicolons a folder name can hold.
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
    if (IsAbsoluteFolder(folder))
      if (std::wstring found = FindIn(folder, program); !found.empty()) return found;
    start = end + 1;
  }
  return {};
}

bool IsBatchFile(const std::wstring& file) { return EndsWith(file, L".bat") || EndsWith(file, L".cmd"); }

void ProcessCommand(const std::wstring& file, const std::wstring& rest, std::wstring& program,
                    std::wstring& commandLine) {
  // A path holds no double quote, so quotes around it are always read back as the path.
  std::wstring quoted = L"\"" + file + L"\"" + (rest.empty() ? L"" : L" " + rest);
  if (!IsBatchFile(file)) {
    program = file;
    commandLine = quoted;
    return;
  }
  // /s: the interpreter takes off the outer pair of quotes and runs what is inside as it
  // stands; /d: no AutoRun commands of the registry before it.
  std::wstring folder = SystemFolder();
  program = (folder.empty() ? WindowsFolder() + L"\\system32" : folder) + L"\\cmd.exe";
  commandLine = L"cmd.exe /d /s /c \"" + quoted + L"\"";
}

}  // namespace w32
