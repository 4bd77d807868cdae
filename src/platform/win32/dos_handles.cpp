// The DOS handle functions on Windows: open, create, close, read, write, seek, date and time.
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

bool CheckHandle(DosRegs& regs) {
  if (HandleFor(regs.bx)) return true;
  Fail(regs, DOS_INVALID_HANDLE);
  return false;
}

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

// Opens name with access 0 read, 1 write, 2 both; fills regs with the handle or the DOS
// code. Returns whether the file existed before.
bool OpenFile(DosRegs& regs, const void* name, int access, w32::Disposition disposition, bool readOnly) {
  std::wstring path = SystemPath(name);
  if (path.empty()) {
    Fail(regs, DOS_FILE_NOT_FOUND);
    return false;
  }
  bool writing = access != 0 || disposition != w32::Disposition::OpenExisting;
  if (writing) {
    if (WORD code = CheckForWriting(path)) {
      Fail(regs, code);
      return false;
    }
  }
  w32::OpenResult opened = Replaces(disposition) ? ReplaceFile(path, access, disposition, readOnly)
                                                 : w32::OpenFile(path, access, disposition, readOnly);
  if (!opened.handle) {
    Fail(regs, CodeFor(opened.error));
    return opened.existed || opened.error == ERROR_FILE_EXISTS;
  }
  if (!opened.regularFile || (writing && opened.reparsePoint)) {
    w32::CloseFile(opened.handle);
    Fail(regs, DOS_ACCESS_DENIED);
    return opened.existed;
  }
  WORD handle = AddHandle(opened.handle);
  if (!handle) {
    w32::CloseFile(opened.handle);
    Fail(regs, DOS_TOO_MANY_OPEN);
    return opened.existed;
  }
  bool made = disposition == w32::Disposition::CreateNew || Replaces(disposition) ||
              (disposition == w32::Disposition::OpenAlways && !opened.existed);
  if (w32::FileId id{}; made && AnchorLength(path) != 0 && w32::IdentityOf(opened.handle, id)) NoteMade(path, id);
  regs.ax = handle;
  Succeed(regs);
  return opened.existed;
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

// 716Ch: BX open mode (access in bits 0-2), CX attributes, DX action (low nibble: 0 fail
// if it exists, 1 open, 2 truncate; 0x10 create when missing), DS:SI name. Answers the
// handle in AX and the action taken in CX (1 opened, 2 created, 3 replaced).
void LongOpen(DosRegs& regs) {
  dos_services::LongOpenRequest asked;
  if (!dos_services::ReadLongOpen(regs, &asked)) return;
  using w32::Disposition;
  Disposition disposition =
      asked.exists == 0   ? Disposition::CreateNew
      : asked.exists == 1 ? (asked.create ? Disposition::OpenAlways : Disposition::OpenExisting)
                          : (asked.create ? Disposition::CreateAlways : Disposition::TruncateExisting);
  bool existed = OpenFile(regs, regs.ds, asked.access, disposition, regs.cx & 0x01);
  if (!regs.carry) regs.cx = dos_services::LongOpenAction(asked, existed);
}

// 3Ch: create or truncate for reading and writing.
void Create(DosRegs& regs) { OpenFile(regs, regs.ds, 2, w32::Disposition::CreateAlways, regs.cx & 0x01); }

// 3Dh: AL access mode (bits 0-2; the sharing bits are left to the system's defaults).
void Open(DosRegs& regs) {
  int access = regs.ax & 0x07;
  if (access > 2) return Fail(regs, DOS_INVALID_ACCESS);
  OpenFile(regs, regs.ds, access, w32::Disposition::OpenExisting, false);
}

void Close(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  w32::Handle file = HandleFor(regs.bx);
  RemoveHandle(regs.bx);
  if (!w32::CloseFile(file)) return Fail(regs, DOS_INVALID_HANDLE);
  Succeed(regs);
}

void Read(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  auto* data = static_cast<unsigned char*>(regs.ds);
  uint32_t done = 0, error = 0;
  while (done < regs.cx) {
    int64_t n = w32::ReadFile(HandleFor(regs.bx), data + done, regs.cx - done, error);
    if (n < 0) return Fail(regs, DOS_ACCESS_DENIED);
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  regs.ax = static_cast<WORD>(done);
  Succeed(regs);
}

// A count of 0 sets the file's length to the current position. A full disk is no error
// to DOS: the count written comes back smaller.
void Write(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  w32::Handle file = HandleFor(regs.bx);
  if (regs.cx == 0) {
    if (!w32::Truncate(file)) return Fail(regs, DOS_ACCESS_DENIED);
    regs.ax = 0;
    return Succeed(regs);
  }
  const auto* data = static_cast<const unsigned char*>(regs.ds);
  uint32_t done = 0, error = 0;
  while (done < regs.cx) {
    int64_t n = w32::WriteFile(file, data + done, regs.cx - done, error);
    if (n < 0) return Fail(regs, DOS_ACCESS_DENIED);
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  regs.ax = static_cast<WORD>(done);
  Succeed(regs);
}

// 42h: AL whence, CX:DX the offset: from the start an unsigned 32-bit position, from the
// current position or the end a signed distance. The new position in DX:AX; a position
// that does not fit 32 bits is refused.
void Seek(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  int whence = regs.ax & 0xFF;
  if (whence > 2) return Fail(regs, DOS_INVALID_FUNCTION);
  uint32_t raw = (static_cast<uint32_t>(regs.cx) << 16) | regs.dx;
  int64_t offset = whence == 0 ? int64_t{raw} : int64_t{static_cast<int32_t>(raw)};
  int64_t position = w32::Seek(HandleFor(regs.bx), offset, whence);
  if (position < 0 || position > int64_t{UINT32_MAX}) return Fail(regs, DOS_INVALID_FUNCTION);
  regs.ax = static_cast<WORD>(position & 0xFFFF);
  regs.dx = static_cast<WORD>((position >> 16) & 0xFFFF);
  Succeed(regs);
}

// 7142h, the extended seek: CL whence, DS the signed 64-bit offset (little-endian), which
// the new position replaces (SetFilePointerEx). A position before the start is refused.
void Seek64(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  int whence = regs.cx & 0xFF;
  if (whence > 2 || !regs.ds) return Fail(regs, DOS_INVALID_FUNCTION);
  auto* buffer = static_cast<unsigned char*>(regs.ds);
  int64_t offset = static_cast<int64_t>(Get64(buffer));
  if (whence == 0 && offset < 0) return Fail(regs, DOS_INVALID_FUNCTION);
  int64_t position = w32::Seek(HandleFor(regs.bx), offset, whence);
  if (position < 0) return Fail(regs, DOS_INVALID_FUNCTION);
  Put64(buffer, static_cast<uint64_t>(position));
  Succeed(regs);
}

// 5700h get, 5701h set: CX time, DX date, packed, as local time. An impossible date or
// time is refused and leaves the file as it was.
void FileTime(DosRegs& regs) {
  if (!CheckHandle(regs)) return;
  w32::Handle file = HandleFor(regs.bx);
  if ((regs.ax & 0xFF) == 0) {
    if (!w32::GetDosTime(file, regs.dx, regs.cx)) return Fail(regs, DOS_INVALID_HANDLE);
    return Succeed(regs);
  }
  WORD time = regs.cx, date = regs.dx;
  int day = date & 0x1F, month = (date >> 5) & 0x0F;
  int seconds2 = time & 0x1F, minute = (time >> 5) & 0x3F, hour = time >> 11;
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || seconds2 > 29)
    return Fail(regs, DOS_INVALID_DATA);
  if (!w32::SetDosTime(file, date, time)) return Fail(regs, DOS_INVALID_DATA);  // e.g. 31 February
  Succeed(regs);
}

}  // namespace dos
