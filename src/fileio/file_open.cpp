// FileOpen: a file opened by name, once a file, apart from the calls that every piece of
// data goes through (file_io.cpp), so that it is built for size as the other operations
// on names are (names.cpp).
//
// It makes at most four DOS calls: the long-name open first; the classic open or create
// where the system has no long names, and the truncation that the classic open lacks; all
// on a private copy of the name.
#include <cstring>

#include "fileio/file_io.h"
#include "platform/platform.h"

namespace {

constexpr int16_t E_INVAL = 22;

constexpr int NAME_BUFFER = PATH_BYTES;  // FileOpen's copy: a name of at most 259 characters (PathUnits) and its NUL

// FileOpen's flags beside the access mode.
constexpr uint16_t ACCESS_MASK = 0x0003;
constexpr uint16_t CREATE = 0x0100;
constexpr uint16_t TRUNCATE = 0x0200;
constexpr uint16_t REFUSED_BITS = 0x4408;  // append, exclusive create, text mode

}  // namespace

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
