// Names and folders over the DOS services: exists, make, change, short and long forms,
// the drive, long-name support on C: and the file-name part of a path.
//
// Each operation with a long-name variant tries it first unless NoLongNameApi says to
// skip it, and falls back to the classic call only on the answer 7100h. Paths are passed
// to the system in the form the caller gives (OEM), copied into a private buffer first.
#include "fileio/names.h"

#include <cstring>

#include "fileio/file_io.h"
#include "platform/platform.h"

namespace {

constexpr int PATH_BUFFER = PATH_BYTES;  // a path of at most 259 characters (PathUnits) and its NUL

bool Fits(const char* path) {
  return strnlen(path, PATH_BUFFER) < PATH_BUFFER && PathUnits(path) < PATH_UNITS;
}
constexpr int16_t E_ACCES = 13;
constexpr int16_t E_INVAL = 22;

// Copies path into buffer; false (FileError 22) when it does not fit.
bool CopyPath(char* buffer, const char* path) {
  if (!Fits(path)) {
    FileError = E_INVAL;
    return false;
  }
  memcpy(buffer, path, strlen(path) + 1);
  return true;
}

void PathForm(char* result, const char* path, uint16_t form) {
  char converted[PATH_BUFFER];
  converted[0] = '\0';
  if (Fits(path) && !NoLongNameApi()) {
    char input[PATH_BUFFER];
    CopyPath(input, path);
    DosRegs regs;
    regs.ax = 0x7160;
    regs.cx = form;
    regs.ds = input;
    regs.es = converted;
    regs.carry = true;
    DOS3Call(regs);  // a failure leaves the buffer empty, or whatever the call left
    converted[PATH_BUFFER - 1] = '\0';
  }
  if (converted[0]) memcpy(result, converted, strlen(converted) + 1);
  else if (result != path) memmove(result, path, strlen(path) + 1);
}

}  // namespace

int16_t FolderCall(const char* path, uint8_t function) {
  char buffer[PATH_BUFFER];
  FileError = 0;
  DosError = 0;
  if (!CopyPath(buffer, path)) return -1;
  bool classic = NoLongNameApi();
  if (!classic) {
    DosRegs regs;
    regs.ax = static_cast<uint16_t>(0x7100 | function);
    regs.ds = buffer;
    regs.carry = true;
    DOS3Call(regs);
    if (regs.carry) {
      if (regs.ax == DOS_UNSUPPORTED) classic = true;
      else DosError = regs.ax;
    }
  }
  if (classic) {
    DosRegs regs;
    regs.ax = static_cast<uint16_t>(function << 8);
    regs.ds = buffer;
    DOS3Call(regs);
    if (regs.carry) DosError = regs.ax;
  }
  return MapDosError();
}

// The refusal that DOS gives for a folder that is already there is success here.
int16_t MakeDir(const char* path) {
  int16_t result = FolderCall(path, 0x39);
  return FileError == E_ACCES ? 0 : result;
}

int16_t ChangeDir(const char* path) { return FolderCall(path, 0x3B); }

int16_t FileExists(const char* path) {
  char buffer[PATH_BUFFER];
  DosError = 0;
  if (!CopyPath(buffer, path)) return -1;
  if (!NoLongNameApi()) {
    static unsigned char findData[318];
    DosRegs regs;
    regs.ax = 0x714E;
    regs.cx = 0x0016;  // folders, hidden and system files admitted; nothing required
    regs.si = 0;
    regs.ds = buffer;
    regs.es = findData;
    regs.carry = true;
    DOS3Call(regs);
    if (!regs.carry) {
      DosRegs close;
      close.ax = 0x71A1;
      close.bx = regs.ax;
      DOS3Call(close);
      return MapDosError();
    }
    if (regs.ax != DOS_UNSUPPORTED) {
      DosError = regs.ax;
      return MapDosError();
    }
  }
  // The classic search writes into the disk transfer area: lend it a private one and
  // give the caller's back afterwards, found or not.
  static unsigned char transferArea[43];
  DosRegs get;
  get.ax = 0x2F00;
  DOS3Call(get);
  void* remembered = get.es;
  DosRegs set;
  set.ax = 0x1A00;
  set.ds = transferArea;
  DOS3Call(set);
  DosRegs find;
  find.ax = 0x4E00;
  find.cx = 0;  // ordinary files only
  find.ds = buffer;
  DOS3Call(find);
  if (find.carry) DosError = find.ax;
  DosRegs restore;
  restore.ax = 0x1A00;
  restore.ds = remembered;
  DOS3Call(restore);
  return MapDosError();
}

void GetShortPath(char* result, const char* path) { PathForm(result, path, 1); }
void GetLongPath(char* result, const char* path) { PathForm(result, path, 2); }

int16_t SelectDriveAndDir(const char* path) {
  DosRegs regs;
  regs.ax = 0x0E00;
  regs.dx = static_cast<uint8_t>((static_cast<uint8_t>(path[0]) & 0xDF) - 'A');
  DOS3Call(regs);  // a drive that does not exist leaves the current one
  return ChangeDir(path);
}

uint16_t VolumeHasLongNames() {
  char root[16] = "C:\\";
  char fileSystem[16] = {};
  DosRegs regs;
  regs.ax = 0x71A0;
  regs.ds = root;
  regs.es = fileSystem;
  regs.cx = sizeof fileSystem;
  regs.carry = true;
  DOS3Call(regs);
  return (!regs.carry && (regs.bx & 0x4000)) ? 1 : 0;
}

const char* PathFileName(const char* path) {
  size_t length = strlen(path);
  for (size_t i = length; i > 1; --i)
    if (path[i - 1] == '\\' || path[i - 1] == '/') return path + i;
  return path;
}

char* PathFileName(char* path) { return const_cast<char*>(PathFileName(static_cast<const char*>(path))); }
