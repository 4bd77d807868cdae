// The bridge's file, name and folder calls, on the Windows file API (UTF-16 names).
#include <windows.h>

#include "platform/win32/win_api.h"

namespace w32 {

namespace {

// Turns plain-typed requests into Windows file calls and hands the outcome back as return values
// and system error codes. A handle from OpenFile goes on to the read, write, seek, truncate and
// time calls and ends in CloseFile. Where a call has an error parameter, GetLastError is read
// straight after the failure, before another call can replace it. File times travel as 64-bit tick
// counts, which DosTimeOf turns into local DOS date and time.
DWORD DispositionFor(Disposition disposition) {
  switch (disposition) {
    case Disposition::CreateNew: return CREATE_NEW;
    case Disposition::CreateAlways: return CREATE_ALWAYS;
    case Disposition::OpenExisting: return OPEN_EXISTING;
    case Disposition::OpenAlways: return OPEN_ALWAYS;
    case Disposition::TruncateExisting: return TRUNCATE_EXISTING;
  }
  // Reached only by a value outside the enumeration; opening what exists creates and empties
  // nothing.
  return OPEN_EXISTING;
}

// The high half is widened before the shift, since a 32-bit value cannot be shifted by 32. High 1
// and low 5 give 4294967301.
uint64_t Ticks(const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

// Local times are turned into moments, and back, by the rules of the time zone for the
// date in question, not by today's offset (which is all LocalFileTimeToFileTime and
// FileTimeToLocalFileTime know): in winter, a file of a summer day keeps the hour it was
// given, as the Linux stub keeps it. The rules of each year where the system has them
// (GetTimeZoneInformationForYear, looked up by name as older systems lack it), else the
// zone's present rules.
bool ZoneForYear(WORD year, TIME_ZONE_INFORMATION& zone) {
  using ForYear = BOOL(WINAPI*)(USHORT, void*, TIME_ZONE_INFORMATION*);
  static ForYear forYear = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<ForYear>(
                        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetTimeZoneInformationForYear")))
                  : nullptr;
  }();
  if (forYear && forYear(year, nullptr, &zone)) return true;
  return GetTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID;
}

bool LocalToUtc(const FILETIME& local, FILETIME& utc) {
  SYSTEMTIME localTime, utcTime;
  TIME_ZONE_INFORMATION zone;
  return FileTimeToSystemTime(&local, &localTime) && ZoneForYear(localTime.wYear, zone) &&
         TzSpecificLocalTimeToSystemTime(&zone, &localTime, &utcTime) && SystemTimeToFileTime(&utcTime, &utc);
}

bool UtcToLocal(const FILETIME& utc, FILETIME& local) {
  SYSTEMTIME utcTime, localTime;
  TIME_ZONE_INFORMATION zone;
  if (!FileTimeToSystemTime(&utc, &utcTime) || !ZoneForYear(utcTime.wYear, zone) ||
      !SystemTimeToTzSpecificLocalTime(&zone, &utcTime, &localTime))
    return false;
  // Around New Year the local date may be in the other year, whose rules then apply.
  if (localTime.wYear != utcTime.wYear &&
      (!ZoneForYear(localTime.wYear, zone) || !SystemTimeToTzSpecificLocalTime(&zone, &utcTime, &localTime)))
    return false;
  return SystemTimeToFileTime(&localTime, &local) != 0;
}

}  // namespace

OpenResult OpenFile(const std::wstring& path, int access, Disposition disposition, bool readOnly) {
  OpenResult result;
  DWORD desired = access == 0 ? GENERIC_READ : access == 1 ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
  // Read access still counts as writing when the disposition may create or empty the file.
  bool writing = access != 0 || disposition != Disposition::OpenExisting;
  // Readers share everything, so the program can read its own running image; a file being
  // written may be read by others but not written or removed under us.
  DWORD share = writing ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // The attribute matters only for a file made by this call; a new read-only file can still be
  // written through the handle that made it.
  DWORD flags = readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  if (writing) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE file = CreateFileW(path.c_str(), desired, share, nullptr, DispositionFor(disposition), flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    result.error = GetLastError();
    return result;
  }
  // For these two dispositions a successful CreateFileW leaves ERROR_ALREADY_EXISTS behind, so it
  // must be read before the calls below replace it. The others answer by themselves: CreateNew
  // succeeds only for a new name, the rest only for one that was there.
  result.existed = (disposition == Disposition::OpenAlways || disposition == Disposition::CreateAlways)
                       ? GetLastError() == ERROR_ALREADY_EXISTS
                       : disposition != Disposition::CreateNew;
  result.handle = file;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    result.regularFile = false;
  } else if (GetFileInformationByHandle(file, &info)) {
    result.regularFile = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    result.reparsePoint = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
  }
  return result;
}

bool CloseFile(Handle file) { return CloseHandle(file) != 0; }

int64_t ReadFile(Handle file, void* data, uint32_t count, uint32_t& error) {
  DWORD done = 0;
  if (!::ReadFile(file, data, count, &done, nullptr)) {
    error = GetLastError();
    // The end of a file or a closed pipe reads as 0 bytes, yet error keeps the code; callers must
    // go by the return value.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    return -1;
  }
  return done;
}

int64_t WriteFile(Handle file, const void* data, uint32_t count, uint32_t& error) {
  DWORD done = 0;
  if (!::WriteFile(file, data, count, &done, nullptr)) {
    error = GetLastError();
    // A full disk is a short count, as DOS reports it.
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return done;
    return -1;
  }
  return done;
}

bool Truncate(Handle file) { return SetEndOfFile(file) != 0; }

int64_t Seek(Handle file, int64_t offset, int whence) {
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  // With whence 2, an offset of -4 lands four bytes before the end. Moving past the end is allowed
  // and does not lengthen the file by itself.
  DWORD method = whence == 0 ? FILE_BEGIN : whence == 1 ? FILE_CURRENT : FILE_END;
  if (!SetFilePointerEx(file, distance, &position, method)) return -1;
  return position.QuadPart;
}

bool GetDosTime(Handle file, uint16_t& date, uint16_t& time) {
  FILETIME written;
  if (!GetFileTime(file, nullptr, nullptr, &written)) return false;
  DosTimeOf(Ticks(written), date, time);
  return true;
}

bool SetDosTime(Handle file, uint16_t date, uint16_t time) {
  FILETIME local, utc;
  if (!DosDateTimeToFileTime(date, time, &local) || !LocalToUtc(local, utc)) return false;
  return SetFileTime(file, nullptr, nullptr, &utc) != 0;
}

uint32_t Attributes(const std::wstring& path, uint32_t& error) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = GetLastError();
    return NO_ATTRIBUTES;
  }
  return attributes;
}

namespace {

// A file or folder by its identity: the volume and the file's number on it.
bool IdentityOfHandle(HANDLE file, FileId& id) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

std::wstring ParentOf(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return {};
  std::wstring parent = path.substr(0, cut);
  if (!parent.empty() && parent.back() == L':') parent += L'\\';
  return parent;
}

// Whether file, opened by path, is the directory entry that path names: the same name in
// the same folder. Not so where path is a link that the system followed although it was
// told not to (Wine follows the system's own symbolic links whatever the flags): then
// removing through the handle would remove what the link leads to.
bool IsNamedEntry(HANDLE file, const std::wstring& path) {
  std::wstring final(32768, L'\0');
  DWORD n = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), VOLUME_NAME_DOS);
  if (n == 0 || n >= final.size()) return false;
  final.resize(n);
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(path.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  size_t cut = final.find_last_of(L"\\/");
  const std::wstring finalName = cut == std::wstring::npos ? final : final.substr(cut + 1);
  if (CompareStringOrdinal(finalName.c_str(), -1, entry.cFileName, -1, TRUE) != CSTR_EQUAL) return false;
  FileId here{}, there{};
  return IdentityOf(ParentOf(FullPath(path)), here) && IdentityOf(ParentOf(final), there) && here == there;
}

}  // namespace

bool IdentityOf(const std::wstring& path, FileId& id) {
  if (path.empty()) return false;
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = IdentityOfHandle(file, id);
  CloseHandle(file);
  return known;
}

bool IdentityOf(Handle file, FileId& id) { return IdentityOfHandle(file, id); }

namespace {

// The name is opened as itself and both changes go through that one handle, so a name
// swapped in between cannot turn them to another file: first the attributes that would
// keep the removal from happening (read-only) are cleared, then the name is marked for
// removal, which takes effect as the handle closes. Without made, a file or a link is
// removed and a real folder refused; with it, only a file or folder whose identity made
// knows, a folder only when it is empty (the system refuses it otherwise) and with its
// attributes left as they are.
bool RemoveEntry(const std::wstring& path, uint32_t& error, bool (*made)(const FileId&)) {
  HANDLE name = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (name == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  bool removed = false;
  error = ERROR_ACCESS_DENIED;
  if (GetFileInformationByHandle(name, &info)) {
    FileId id{info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                  !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if ((made ? made(id) : !folder) && IsNamedEntry(name, path)) {
      constexpr DWORD KEEPING = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
      bool cleared = true;
      if (!folder && (info.dwFileAttributes & KEEPING)) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes =
            (info.dwFileAttributes & ~KEEPING) ? (info.dwFileAttributes & ~KEEPING) : FILE_ATTRIBUTE_NORMAL;
        cleared = SetFileInformationByHandle(name, FileBasicInfo, &basic, sizeof basic) != 0;
      }
      FILE_DISPOSITION_INFO disposition{};
      disposition.DeleteFile = TRUE;
      removed = cleared && SetFileInformationByHandle(name, FileDispositionInfo, &disposition, sizeof disposition);
      if (!removed) error = GetLastError();
    }
  }
  CloseHandle(name);
  return removed;
}

}  // namespace

bool RemoveName(const std::wstring& path, uint32_t& error) { return RemoveEntry(path, error, nullptr); }

void RemoveIfMade(const std::wstring& path, bool (*made)(const FileId&)) {
  uint32_t error = 0;
  RemoveEntry(path, error, made);
}

bool MakeFolder(const std::wstring& path, uint32_t& error) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  error = GetLastError();
  return false;
}

bool ChangeFolder(const std::wstring& path, uint32_t& error) {
  if (SetCurrentDirectoryW(path.c_str())) return true;
  error = GetLastError();
  return false;
}

namespace {

wchar_t rememberedFolder[32768];  // the longest name the system takes; empty when none

}  // namespace

void RememberCurrentFolder() {
  DWORD n = GetCurrentDirectoryW(32768, rememberedFolder);
  if (n == 0 || n >= 32768) rememberedFolder[0] = 0;
}

void ReturnToRememberedFolder() {
  if (rememberedFolder[0]) SetCurrentDirectoryW(rememberedFolder);
}

bool FindFirst(const std::wstring& pattern, Found& found, uint32_t& error) {
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  // Only the first match is wanted, and data is our own copy, so the search can close before it is
  // read.
  FindClose(search);
  found.attributes = data.dwFileAttributes;
  found.created = Ticks(data.ftCreationTime);
  found.accessed = Ticks(data.ftLastAccessTime);
  found.written = Ticks(data.ftLastWriteTime);
  found.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  found.name = data.cFileName;
  return true;
}

void DosTimeOf(uint64_t fileTime, uint16_t& date, uint16_t& time) {
  FILETIME utc{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)}, local;
  WORD d = 0, t = 0;
  if (UtcToLocal(utc, local) && FileTimeToDosDateTime(&local, &d, &t)) {
    date = d;
    time = t;
  } else {
    date = (0 << 9) | (1 << 5) | 1;  // 1 January 1980, the first day DOS can tell
    time = 0;
  }
}

std::wstring ShortPath(const std::wstring& path) {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
  // For a buffer too small, n is the size needed and not a length, so both that and failure (0)
  // give an empty text.
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

std::wstring LongPath(const std::wstring& path) {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetLongPathNameW(path.c_str(), buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

bool VolumeInfo(const std::wstring& root, std::wstring& fileSystem, uint32_t& longestName) {
  wchar_t name[MAX_PATH + 1] = {};
  DWORD longest = 0, flags = 0;
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &longest, &flags, name, MAX_PATH + 1))
    return false;
  fileSystem = name;
  longestName = longest;
  return true;
}

}  // namespace w32
