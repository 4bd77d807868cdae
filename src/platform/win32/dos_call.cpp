// DOS3Call on Windows: the DOS services answered by the Windows file API.
#include "platform/seam.h"
#include "platform/win32/dos_internal.h"

namespace dos {

WORD CodeFor(uint32_t systemError) {
  switch (systemError) {
    case 2: return FILE_NOT_FOUND;
    case 3: case 123: case 161: case 206: return PATH_NOT_FOUND;  // also a bad or too long name
    case 4: return TOO_MANY_OPEN;
    case 6: return INVALID_HANDLE;
    case 18: return NO_MORE_FILES;
    default: return ACCESS_DENIED;  // denied, sharing, locked, exists, read-only medium, ...
  }
}

std::wstring SystemPath(const void* name) {
  std::wstring path = w32::Wide(name ? static_cast<const char*>(name) : "");
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

}  // namespace dos

void DOS3Call(DosRegs& regs) {
  if (PlatformSeam* seam = CurrentSeam()) {
    seam->dosCalls.push_back(regs.ax);
    if (seam->dos && seam->dos(regs)) return;
  }
  BYTE function = static_cast<BYTE>(regs.ax >> 8);
  BYTE sub = static_cast<BYTE>(regs.ax & 0xFF);
  switch (function) {
    case 0x0E: return dos::SelectDrive(regs);
    case 0x1A: return dos::SetDta(regs);
    case 0x2F: return dos::GetDta(regs);
    case 0x39: return dos::MakeDir(regs);
    case 0x3B: return dos::ChangeDir(regs);
    case 0x3C: return dos::Create(regs);
    case 0x3D: return dos::Open(regs);
    case 0x3E: return dos::Close(regs);
    case 0x3F: return dos::Read(regs);
    case 0x40: return dos::Write(regs);
    case 0x42: return dos::Seek(regs);
    case 0x4E: return dos::FindFirst(regs);
    case 0x57:
      if (sub <= 1) return dos::FileTime(regs);
      return dos::Fail(regs, dos::INVALID_FUNCTION);
    case 0x71:
      switch (sub) {
        case 0x39: return dos::MakeDir(regs);
        case 0x3B: return dos::ChangeDir(regs);
        case 0x4E: return dos::LongFindFirst(regs);
        case 0x60: return dos::PathForm(regs);
        case 0x6C: return dos::LongOpen(regs);
        case 0xA0: return dos::VolumeInfo(regs);
        case 0xA1: return dos::LongFindClose(regs);
        default: return dos::Fail(regs, DOS_UNSUPPORTED);
      }
    default:
      return dos::Fail(regs, dos::INVALID_FUNCTION);
  }
}
