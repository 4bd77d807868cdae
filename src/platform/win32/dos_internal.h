// Shared pieces of the DOS services on Windows: codes, answers, handles and the anchor.
#pragma once

#include <string>

#include "platform/common/dos_services.h"
#include "platform/kernel.h"
#include "platform/win32/win_api.h"

namespace dos {

// The system's own error codes below 0x20 are the DOS ones (they descend from them);
// others are mapped to the DOS codes (kernel.h) by CodeFor.
WORD CodeFor(uint32_t systemError);

using dos_services::Fail;
using dos_services::Succeed;

// A name from a DOS caller (UTF-8, either separator) as the system takes it.
std::wstring SystemPath(const void* name);

// The path anchor (path_anchor.cpp): 0 when name may be created or written, else the DOS
// code. Below the anchor no folder on the way may be a link or junction and no component
// may be "..", and no component may be one the system would read as something other than
// a plain name (a device, a stream).
WORD CheckForWriting(const std::wstring& path);

// The length of the anchor (the target folder) at the start of path when path lies below
// it, else 0 (path_anchor.cpp).
size_t AnchorLength(const std::wstring& path);

// What the pass made (made_names.cpp): each file and folder this layer made below the
// anchor, by identity and name; forgotten when the anchor is set. LandsOnOtherName: path
// (lookAtFile: or the file itself) leads to one of them through a folder reached under
// another name than it was made under (another case, a short name).
void NoteMade(const std::wstring& path, const w32::FileId& id);
void ForgetMade();
bool LandsOnOtherName(const std::wstring& path, bool lookAtFile);

// Handles (dos_handles.cpp): DOS handles are small numbers from 5 up, each naming one
// file this layer opened.
WORD AddHandle(w32::Handle file);
w32::Handle HandleFor(WORD handle);  // null when the handle is not ours
void RemoveHandle(WORD handle);

// The DOS functions, by group (dos_handles.cpp, dos_names.cpp).
void LongOpen(DosRegs& regs);    // 716Ch
void Create(DosRegs& regs);      // 3Ch
void Open(DosRegs& regs);        // 3Dh
void Close(DosRegs& regs);       // 3Eh
void Read(DosRegs& regs);        // 3Fh
void Write(DosRegs& regs);       // 40h
void Seek(DosRegs& regs);        // 42h
void Seek64(DosRegs& regs);      // 7142h
void FileTime(DosRegs& regs);    // 5700h get, 5701h set
void MakeDir(DosRegs& regs);     // 39h, 7139h
void ChangeDir(DosRegs& regs);   // 3Bh, 713Bh
void LongFindFirst(DosRegs& regs);  // 714Eh
void FindFirst(DosRegs& regs);   // 4Eh
void PathForm(DosRegs& regs);    // 7160h
void SelectDrive(DosRegs& regs); // 0Eh
void VolumeInfo(DosRegs& regs);  // 71A0h

}  // namespace dos
