// File handles over the DOS services: read, write, seek, close, date and time, and the
// error numbers every file operation leaves behind; the open is in file_open.cpp.
//
// Every operation is one DOS call, made through DOS3Call. This layer has no system calls
// of its own and keeps no buffers or handles.
#include "fileio/file_io.h"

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
