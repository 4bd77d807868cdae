// The host system on Windows: the file's own information through its handle, localtime_s,
// BCryptGenRandom, GetModuleFileName, ReadFile at an offset. Links (symbolic links,
// junctions) are followed.
#include "host/host_system.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/mksfx_error.h"

namespace {

constexpr uint32_t UNIX_FILE = 0100644, UNIX_FOLDER = 040755;
// FILETIME counts 100 ns steps from 1601, time_t seconds from 1970.
constexpr uint64_t FILETIME_1970 = 116444736000000000ULL;

HANDLE Handle(intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

bool ReadStatus(const std::filesystem::path& path, bool, FileStatus& status, bool* missing) {
  // No access asked: the file's information only. Backup semantics open folders too.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  bool read = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
  DWORD error = GetLastError();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!read) {
    if (missing) *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return false;
  }
  bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.kind = folder ? FileKind::FOLDER : FileKind::FILE;
  status.size = folder ? 0 : (uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow);
  uint64_t written = uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 | info.ftLastWriteTime.dwLowDateTime;
  status.modified = written > FILETIME_1970 ? static_cast<time_t>((written - FILETIME_1970) / 10000000) : 0;
  // Windows has no Unix mode; entries get the usual ones, read-only files without write bits.
  status.mode = folder ? UNIX_FOLDER : UNIX_FILE;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) status.mode &= ~0222u;
  status.identity = {info.dwVolumeSerialNumber, uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
  return true;
}

// The program's code page is UTF-8 (its manifest), so the command line and the C runtime's
// narrow calls carry UTF-8; the C++ library's own narrow path conversion does not follow
// the code page, so paths are made from and read as UTF-8 explicitly.
std::filesystem::path PathFromText(const std::string& text) {
  return std::u8string(text.begin(), text.end());
}
std::string PathText(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

const char* NativeStubName() { return "sfxstub.exe"; }

namespace {
UINT consoleCodePage = 0;
void RestoreConsole() { SetConsoleOutputCP(consoleCodePage); }
}  // namespace

// The console keeps its own code page for what is written to it; it is given back at the end.
void PrepareConsole() {
  consoleCodePage = GetConsoleOutputCP();
  if (consoleCodePage == 0 || consoleCodePage == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
  std::atexit(RestoreConsole);
}

bool LocalTime(time_t when, struct tm& local) { return localtime_s(&local, &when) == 0; }

unsigned UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  return 1;
}

std::filesystem::path OwnProgramPath(const char* argv0) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return argv0;
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path)
    : file_(reinterpret_cast<intptr_t>(CreateFileW(path.c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {}

ReadOnlyFile::~ReadOnlyFile() {
  if (file_ != -1) CloseHandle(Handle(file_));
}

int64_t ReadOnlyFile::ReadAt(char* data, size_t count, uint64_t offset) {
  size_t got = 0;
  while (got < count) {
    OVERLAPPED at{};
    uint64_t where = offset + got;
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(count - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(Handle(file_), data + got, wanted, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (n == 0) break;
    got += n;
  }
  return static_cast<int64_t>(got);
}

bool ReadOnlyFile::Identity(FileIdentity& identity) const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Handle(file_), &info)) return false;
  identity = {info.dwVolumeSerialNumber, uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
  return true;
}

namespace {

// The Windows code page number of a name as iconv spells it: cpNNN, ibmNNN, windows-NNNN,
// a bare number, or one of a few common names; 0 when it is none of these.
UINT CodePageNumber(std::string name) {
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  static const struct { const char* name; UINT number; } named[] = {
      {"koi8-r", 20866}, {"koi8-u", 21866}, {"shift_jis", 932}, {"sjis", 932},
      {"gbk", 936}, {"big5", 950}, {"euc-kr", 51949}, {"ascii", 20127}};
  for (const auto& entry : named)
    if (name == entry.name) return entry.number;
  for (const char* prefix : {"cp", "ibm", "windows-"})
    if (name.rfind(prefix, 0) == 0) name = name.substr(strlen(prefix));
  if (name.empty() || name.size() > 5 || name.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<UINT>(std::stoul(name));
}

}  // namespace

std::optional<std::string> CodePageToUtf8(const std::string& codePage, const std::string& bytes) {
  UINT number = CodePageNumber(codePage);
  if (number == 0 || !IsValidCodePage(number)) return std::nullopt;
  int count = static_cast<int>(bytes.size());
  int wide = MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, bytes.data(), count, nullptr, 0);
  if (wide == 0) return std::nullopt;
  std::wstring text(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, bytes.data(), count, text.data(), wide);
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), length, nullptr, nullptr);
  return out;
}

void SystemRandom(void* bytes, size_t count) {
  if (BCryptGenRandom(nullptr, static_cast<PUCHAR>(bytes), static_cast<ULONG>(count),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    Refuse("the system's random source cannot be read");
}
