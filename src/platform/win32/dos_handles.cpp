// The file handle services on Windows: open, close, read, write, length, seek, date and time.
//
// A DOS handle is a small number that names a file this layer opened, so a stray number
// never reaches another of the process's handles. An open that may write goes through the
// path anchor and never follows a link or junction as its final component; only a file on
// disk is accepted for writing, never a device or pipe planted under the name.
//
// Create-or-truncate never writes into a file that is there: its name is removed (a link
// or junction as itself, a read-only, hidden or system file after its attributes are
// cleared) and a new file is made in its place, exclusively. So the other names of a
// hard-linked file keep their contents, and no link leads the data elsewhere. A name that
// cannot be removed (a folder, a file open elsewhere without sharing) fails with access
// denied.
#include <vector>

#include "format/little_endian.h"
#include "platform/win32/dos_internal.h"

namespace dos {

namespace {

constexpr WORD FIRST_FILE_HANDLE = 5;
std::vector<w32::Handle> handles;  // index = DOS handle

bool Replaces(w32::Disposition disposition) {
  return disposition == w32::Disposition::CreateAlways || disposition == w32::Disposition::TruncateExisting;
}

constexpr uint32_t ERROR_FILE_EXISTS = 80, ERROR_ALREADY_EXISTS = 183;

// A new file at path in place of whatever file is there; truncate-only (TruncateExisting)
// needs one to be there. A name made again by someone else right after its removal is
// removed again, a few times at most.
w32::OpenResult ReplaceFile(const std::wstring& path, int access, w32::Disposition disposition, bool readOnly) {
  w32::OpenResult opened;
  uint32_t error = 0;
  if (disposition == w32::Disposition::TruncateExisting && w32::Attributes(path, error) == w32::NO_ATTRIBUTES) {
    opened.error = error;
    return opened;
  }
  bool replaced = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    opened = w32::OpenFile(path, access, w32::Disposition::CreateNew, readOnly);
    if (opened.handle || (opened.error != ERROR_FILE_EXISTS && opened.error != ERROR_ALREADY_EXISTS)) break;
    if (!w32::RemoveName(path, error)) {
      opened.error = error;
      opened.existed = true;
      return opened;
    }
    replaced = true;
  }
  opened.existed = replaced;
  return opened;
}

// Opens name with access 0 read, 1 write, 2 both.
dos_services::Opened Open(const void* name, int access, w32::Disposition disposition, bool readOnly) {
  dos_services::Opened result;
  std::wstring path = SystemPath(name);
  if (path.empty()) {  // no character of the name could be read
    result.error = DOS_FILE_NOT_FOUND;
    return result;
  }
  bool writing = access != 0 || disposition != w32::Disposition::OpenExisting;
  if (writing) {
    if (WORD code = CheckForWriting(path)) {
      result.error = code;
      return result;
    }
  }
  w32::OpenResult opened = Replaces(disposition) ? ReplaceFile(path, access, disposition, readOnly)
                                                 : w32::OpenFile(path, access, disposition, readOnly);
  if (!opened.handle) {
    result.error = CodeFor(opened.error);
    return result;
  }
  if (!opened.regularFile || (writing && opened.reparsePoint)) {
    w32::CloseFile(opened.handle);
    result.error = DOS_ACCESS_DENIED;
    return result;
  }
  WORD handle = AddHandle(opened.handle);
  if (!handle) {
    w32::CloseFile(opened.handle);
    result.error = DOS_TOO_MANY_OPEN;
    return result;
  }
  bool made = disposition == w32::Disposition::CreateNew || Replaces(disposition) ||
              (disposition == w32::Disposition::OpenAlways && !opened.existed);
  w32::FileId id{};
  bool known = made && w32::IdentityOf(opened.handle, id);
  if (known) NoteMade(path, id);
  if (writing) NoteWriter(handle, known ? &id : nullptr);
  else StartReadAhead(handle);
  result.handle = handle;
  result.existed = opened.existed;
  return result;
}

}  // namespace

WORD AddHandle(w32::Handle file) {
  if (handles.size() < FIRST_FILE_HANDLE) handles.resize(FIRST_FILE_HANDLE, nullptr);
  for (size_t i = FIRST_FILE_HANDLE; i < handles.size(); ++i)
    if (!handles[i]) {
      handles[i] = file;
      return static_cast<WORD>(i);
    }
  if (handles.size() > 0x7FFF) return 0;
  handles.push_back(file);
  return static_cast<WORD>(handles.size() - 1);
}

w32::Handle HandleFor(WORD handle) { return handle < handles.size() ? handles[handle] : nullptr; }

void RemoveHandle(WORD handle) {
  if (handle < handles.size()) handles[handle] = nullptr;
}

bool OwnsHandle(WORD handle) { return HandleFor(handle) != nullptr; }

dos_services::Opened OpenFile(const dos_services::OpenRequest& request) {
  using dos_services::WhenExists;
  using w32::Disposition;
  Disposition disposition =
      request.exists == WhenExists::Fail ? Disposition::CreateNew
      : request.exists == WhenExists::Open
          ? (request.create ? Disposition::OpenAlways : Disposition::OpenExisting)
          : (request.create ? Disposition::CreateAlways : Disposition::TruncateExisting);
  return Open(request.name, request.access, disposition, request.readOnly);
}

WORD SetFileLength(WORD handle) {
  BeforeOtherService(handle);
  BeforeWrite(handle);
  return w32::Truncate(HandleFor(handle)) ? 0 : DOS_ACCESS_DENIED;
}

WORD SeekFile(WORD handle, int64_t offset, int whence, uint64_t& position) {
  BeforeOtherService(handle);
  int64_t at;
  if (!SeekAhead(handle, offset, whence, at)) at = w32::Seek(HandleFor(handle), offset, whence);
  if (at < 0) return DOS_INVALID_FUNCTION;
  position = static_cast<uint64_t>(at);
  return 0;
}

WORD GetFileTime(WORD handle, WORD& date, WORD& time) {
  BeforeOtherService(handle);
  return w32::GetDosTime(HandleFor(handle), date, time) ? 0 : DOS_INVALID_HANDLE;
}

WORD SetFileTime(WORD handle, WORD date, WORD time) {
  BeforeOtherService(handle);
  return w32::SetDosTime(HandleFor(handle), date, time) ? 0 : DOS_INVALID_DATA;
}

}  // namespace dos
