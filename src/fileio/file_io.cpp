// File handles over the DOS services: open, read, write, seek, close, date and time, and
// the error numbers every file operation leaves behind.
//
// Every operation is one DOS call, made through DOS3Call, except FileOpen, which makes at
// most four (the long-name open first; the classic open or create where the system has no
// long names, and the truncation that the classic open lacks), on a private copy of the
// name. This layer has no system calls of its own and keeps no buffers or handles.
#include "fileio/file_io.h"

#include <cstring>

#include "format/little_endian.h"

#include "platform/platform.h"

int16_t FileError;
uint16_t DosError;

namespace {

constexpr int16_t E_NOENT = 2;
constexpr int16_t E_BADF = 9;
constexpr int16_t E_ACCES = 13;
constexpr int16_t E_INVAL = 22;
constexpr int16_t E_MFILE = 24;
constexpr int16_t E_NOSPC = 28;

constexpr int NAME_BUFFER = PATH_BYTES;  // FileOpen's copy: a name of at most 259 characters (PathUnits) and its NUL

// FileOpen's flags beside the access mode.
constexpr uint16_t ACCESS_MASK = 0x0003;
constexpr uint16_t CREATE = 0x0100;
constexpr uint16_t TRUNCATE = 0x0200;
constexpr uint16_t REFUSED_BITS = 0x4408;  // append, exclusive create, text mode

// The long-name decision: undecided until the first call of NoLongNameApi.
uint16_t longNameUndecided = 1;
uint16_t noLongNames = 0;

}  // namespace

int16_t MapDosError() {
  switch (DosError) {
    case 0:
      FileError = 0;
      return 0;
    case 2:
    case 3:
      FileError = E_NOENT;
      break;
    case 4:
      FileError = E_MFILE;
      break;
    default:  // 1, and every code from 5 up
      FileError = E_ACCES;
      break;
  }
  return -1;
}

bool NoLongNameApi() {
  if (longNameUndecided) {
    longNameUndecided = 0;
    // Only Windows 3.10 outside the NT family lacks the long-name functions; 3.0 and 3.95
    // leave the calls to answer for themselves.
    if (!(GetWinFlags() & WF_WINNT) && (GetVersion() & 0xFFFF) == 0x0A03) noLongNames = 1;
  }
  return noLongNames != 0;
}

void ResetLongNameDecision() {
  longNameUndecided = 1;
  noLongNames = 0;
}

int16_t FileOpen(const char* name, uint16_t flags) {
  char oemName[NAME_BUFFER];
  DosError = 0;
  size_t length = strnlen(name, NAME_BUFFER);
  if (length >= NAME_BUFFER || PathUnits(name) >= PATH_UNITS) {  // would not fit the private copy
    FileError = E_INVAL;
    return -1;
  }
  memcpy(oemName, name, length + 1);
  AnsiToOem(oemName, oemName);

  uint16_t access = flags & ACCESS_MASK;
  if (access == 3 || (flags & REFUSED_BITS) || ((flags & TRUNCATE) && access == 0)) {
    FileError = E_INVAL;
    return -1;
  }

  if (!NoLongNameApi()) {
    DosRegs regs;
    regs.ax = 0x716C;
    regs.bx = access | 0x40;  // sharing: deny none
    regs.cx = 0;
    regs.dx = ((flags & TRUNCATE) ? 2 : 1) | ((flags & CREATE) ? 0x10 : 0);
    regs.ds = oemName;
    regs.carry = true;
    DOS3Call(regs);
    if (!regs.carry) return static_cast<int16_t>(regs.ax);  // the action has truncated
    if (regs.ax != DOS_UNSUPPORTED) {
      DosError = regs.ax;
      return MapDosError();
    }
  }

  DosRegs regs;
  if (flags & CREATE) {
    regs.ax = 0x3C00;
    regs.cx = 0;
  } else {
    regs.ax = static_cast<uint16_t>(0x3D00 | access);  // sharing bits 0: compatibility mode
  }
  regs.ds = oemName;
  DOS3Call(regs);
  if (regs.carry) DosError = regs.ax;
  int16_t handle = static_cast<int16_t>(regs.ax);

  if (DosError == 0 && (flags & TRUNCATE)) {
    FileSeek(handle, 0, 0);
    FileWrite(handle, nullptr, 0);
    if (DosError != 0) {
      // The handle is of no use to a caller that sees the failure: close it here.
      DosRegs close;
      close.ax = 0x3E00;
      close.bx = static_cast<uint16_t>(handle);
      DOS3Call(close);
    }
  }
  if (DosError == 0) return handle;
  return MapDosError();
}

int16_t FileRead(int16_t handle, void* data, uint16_t count) {
  DosError = 0;
  DosRegs regs;
  regs.ax = 0x3F00;
  regs.bx = static_cast<uint16_t>(handle);
  regs.cx = count;
  regs.ds = data;
  DOS3Call(regs);
  if (regs.carry) {
    DosError = regs.ax;
    FileError = E_BADF;
    return -1;
  }
  return static_cast<int16_t>(regs.ax);
}

int16_t FileWrite(int16_t handle, const void* data, uint16_t count) {
  DosError = 0;
  DosRegs regs;
  regs.ax = 0x4000;
  regs.bx = static_cast<uint16_t>(handle);
  regs.cx = count;
  regs.ds = const_cast<void*>(data);
  DOS3Call(regs);
  if (regs.carry) {
    DosError = regs.ax;
    FileError = E_BADF;
    return -1;
  }
  if (regs.ax != count) {  // the disk is full
    FileError = E_NOSPC;
    return -1;
  }
  return static_cast<int16_t>(count);
}

namespace {

// The move of the file pointer behind FileSeek and FileSeekTo: true when the DOS call
// succeeded, with the new position in position.
bool MovePointer(int16_t handle, uint32_t offsetBits, uint16_t whence, uint32_t& position) {
  DosError = 0;
  if (whence > 2) {
    FileError = E_INVAL;
    return false;
  }
  DosRegs regs;
  regs.ax = static_cast<uint16_t>(0x4200 | whence);
  regs.bx = static_cast<uint16_t>(handle);
  regs.cx = static_cast<uint16_t>(offsetBits >> 16);
  regs.dx = static_cast<uint16_t>(offsetBits & 0xFFFF);
  DOS3Call(regs);
  if (regs.carry) {
    DosError = regs.ax;
    FileError = E_BADF;
    return false;
  }
  position = (static_cast<uint32_t>(regs.dx) << 16) | regs.ax;
  return true;
}

}  // namespace

int32_t FileSeek(int16_t handle, int32_t offset, uint16_t whence) {
  uint32_t position = 0;
  if (!MovePointer(handle, static_cast<uint32_t>(offset), whence, position)) return -1;
  return static_cast<int32_t>(position);
}

bool FileSeekTo(int16_t handle, uint32_t offset) {
  uint32_t position = 0;
  return MovePointer(handle, offset, 0, position) && position == offset;
}

int64_t FileSeek64(int16_t handle, int64_t offset, uint16_t whence) {
  DosError = 0;
  if (whence > 2) {
    FileError = E_INVAL;
    return -1;
  }
  // 7142h: BX handle, CL whence, DS the 8-byte offset, which becomes the new position.
  uint8_t position[8];
  Put64(position, static_cast<uint64_t>(offset));
  DosRegs regs;
  regs.ax = 0x7142;
  regs.bx = static_cast<uint16_t>(handle);
  regs.cx = whence;
  regs.ds = position;
  regs.carry = true;
  DOS3Call(regs);
  if (!regs.carry) {
    uint64_t moved = Get64(position);
    if (moved <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(moved);
    FileError = E_BADF;  // a position this call cannot answer
    return -1;
  }
  if (regs.ax != DOS_UNSUPPORTED) {
    DosError = regs.ax;
    FileError = E_BADF;
    return -1;
  }
  // No extended seek: what the 32-bit pointer can reach.
  bool fits = whence == 0 ? offset >= 0 && offset <= INT64_C(0xFFFFFFFF)
                          : offset >= INT32_MIN && offset <= INT32_MAX;
  if (!fits) {
    FileError = E_INVAL;
    return -1;
  }
  uint32_t moved = 0;
  if (!MovePointer(handle, static_cast<uint32_t>(offset), whence, moved)) return -1;
  return moved;
}

int64_t FileTell64(int16_t handle) { return FileSeek64(handle, 0, 1); }

int16_t FileClose(int16_t handle) {
  DosError = 0;
  DosRegs regs;
  regs.ax = 0x3E00;
  regs.bx = static_cast<uint16_t>(handle);
  DOS3Call(regs);
  if (regs.carry) {
    DosError = regs.ax;
    FileError = E_BADF;
  }
  return DosError == 0 ? 0 : -1;
}

uint16_t SetFileDateTime(int16_t handle, uint16_t date, uint16_t time) {
  DosRegs regs;
  regs.ax = 0x5701;
  regs.bx = static_cast<uint16_t>(handle);
  regs.cx = time;
  regs.dx = date;
  DOS3Call(regs);
  return regs.carry ? static_cast<uint16_t>(regs.ax & 0xFF) : 0;
}
