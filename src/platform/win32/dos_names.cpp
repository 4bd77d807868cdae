// The DOS name and folder functions on Windows: folders, find first, the disk transfer
// area, path forms, drives and the volume query.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/common/dos_services.h"
#include "platform/win32/copy_text.h"
#include "platform/win32/dos_internal.h"

namespace dos {

namespace {

// The first entry matching path and the search attributes: every hidden, system or folder
// bit of an entry must be allowed, and every required bit present. Returns 0 or the DOS
// code. A missing name is 2 when its folder exists and 3 when it does not.
WORD Find(const void* dosPath, BYTE allowed, BYTE required, w32::Found& found) {
  std::wstring path = SystemPath(dosPath);
  if (path.empty()) return DOS_FILE_NOT_FOUND;
  uint32_t error = 0;
  if (!w32::FindFirst(path, found, error)) {
    WORD code = CodeFor(error);
    // A name below a folder that the pass made under another name is taken: there is
    // something there, as far as the pass is concerned (made_names.cpp).
    if ((code != DOS_FILE_NOT_FOUND && code != DOS_PATH_NOT_FOUND) || !LandsOnOtherName(path, false)) return code;
    found = w32::Found{w32::ATTR_ARCHIVE, 0, 0, 0, 0, path.substr(path.find_last_of(L'\\') + 1)};
  }
  BYTE attributes = static_cast<BYTE>(found.attributes & 0x37);
  BYTE special = attributes & (w32::ATTR_HIDDEN | w32::ATTR_SYSTEM | w32::ATTR_DIRECTORY);
  if ((special & ~allowed) != 0 || (attributes & required) != required) return DOS_FILE_NOT_FOUND;
  return 0;
}

}  // namespace

// 39h and 7139h: DS:DX path. Through the path anchor, so no folder is made through a link.
void MakeDir(DosRegs& regs) {
  std::wstring path = SystemPath(regs.ds);
  if (path.empty()) return Fail(regs, DOS_PATH_NOT_FOUND);
  if (WORD code = CheckForWriting(path)) return Fail(regs, code);
  uint32_t error = 0;
  if (w32::MakeFolder(path, error)) {
    if (w32::FileId id{}; AnchorLength(path) != 0 && w32::IdentityOf(path, id)) NoteMade(path, id);
    return Succeed(regs);
  }
  Fail(regs, error == 183 ? DOS_ACCESS_DENIED : CodeFor(error));  // 183: it exists already
}

// 3Bh and 713Bh: DS:DX path.
void ChangeDir(DosRegs& regs) {
  std::wstring path = SystemPath(regs.ds);
  uint32_t error = 0;
  if (path.empty() || !w32::ChangeFolder(path, error)) return Fail(regs, DOS_PATH_NOT_FOUND);
  Succeed(regs);
}

namespace {

// What a find answers of a file it found.
dos_services::Found InDosTerms(const w32::Found& found) {
  dos_services::Found answer{static_cast<BYTE>(found.attributes & 0x37), found.created, found.accessed,
                             found.written, found.size, 0, 0};
  w32::DosTimeOf(found.written, answer.date, answer.time);
  return answer;
}

}  // namespace

// 714Eh: CL allowed attributes, CH required ones, SI time format (0: 64-bit file times),
// DS:DX path, ES:DI the 318-byte find-data record. The search handle comes back in AX.
void LongFindFirst(DosRegs& regs) {
  w32::Found found{};
  WORD code = Find(regs.ds, static_cast<BYTE>(regs.cx), static_cast<BYTE>(regs.cx >> 8), found);
  if (code) return Fail(regs, code == DOS_NO_MORE_FILES ? DOS_FILE_NOT_FOUND : code);
  if (char* name = dos_services::AnswerLongFind(regs, InDosTerms(found)))
    w32::CopyText(w32::Utf8(found.name), name, 260);
}

// 4Eh: CX attributes, DS:DX path; the 43-byte result goes into the disk transfer area.
void FindFirst(DosRegs& regs) {
  w32::Found found{};
  if (WORD code = Find(regs.ds, static_cast<BYTE>(regs.cx), 0, found)) return Fail(regs, code);
  w32::CopyText(w32::Utf8(found.name), dos_services::AnswerFind(regs, InDosTerms(found)), 13);
}

// 7160h: CL 1 short form, 2 long form; DS:SI path, ES:DI result of PATH_BYTES. A path the
// system has no other form for (one that does not exist yet) comes back as it is.
void PathForm(DosRegs& regs) {
  BYTE form = static_cast<BYTE>(regs.cx);
  if (form != 1 && form != 2) return Fail(regs, DOS_INVALID_FUNCTION);
  const char* path = static_cast<const char*>(regs.ds);
  char* result = static_cast<char*>(regs.es);
  if (!path || !result) return Fail(regs, DOS_PATH_NOT_FOUND);
  std::wstring system = SystemPath(path);
  std::wstring other = form == 1 ? w32::ShortPath(system) : w32::LongPath(system);
  size_t longest = PATH_BYTES - 1;
  std::string answer = other.empty() ? std::string(path, strnlen(path, longest)) : w32::Utf8(other);
  if (answer.size() > longest) answer.assign(path, strnlen(path, longest));
  memmove(result, answer.data(), answer.size());
  result[answer.size()] = '\0';
  Succeed(regs);
}

// 0Eh: DL the drive (0 is A:). Naming a drive alone makes the folder last current on it
// the process's current folder.
void SelectDrive(DosRegs& regs) {
  if (regs.dx > 25) return Succeed(regs);  // no such drive: the current one stays
  std::wstring drive{static_cast<wchar_t>(L'A' + regs.dx), L':'};
  uint32_t error = 0;
  w32::ChangeFolder(drive, error);
  Succeed(regs);
}

// 71A0h: DS:DX root name, ES:DI file system name buffer of CX bytes. Answers BX flags
// 0x4000 (long names) | 0x0002 (case kept), CX the longest name, DX the longest path.
void VolumeInfo(DosRegs& regs) {
  std::wstring fileSystem;
  uint32_t longest = 0;
  if (!w32::VolumeInfo(SystemPath(regs.ds), fileSystem, longest)) return Fail(regs, DOS_PATH_NOT_FOUND);
  if (auto* name = static_cast<char*>(regs.es); name && regs.cx > 0) w32::CopyText(w32::Utf8(fileSystem), name, regs.cx);
  regs.bx = longest > 12 ? 0x4002 : 0x0002;
  regs.cx = static_cast<WORD>(longest);
  regs.dx = 260;
  Succeed(regs);
}

}  // namespace dos
