// Shared pieces of the DOS services on Windows: codes, answers, handles and the anchor.
#pragma once

#include <string>

#include "platform/common/dos_services.h"
#include "platform/common/file_buffers.h"
#include "platform/kernel.h"
#include "platform/win32/win_api.h"

namespace dos {

// The system's own error codes below 0x20 are the DOS ones (they descend from them);
// others are mapped to the DOS codes (kernel.h) by CodeFor.
WORD CodeFor(uint32_t systemError);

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
// another name than it was made under (another case, a short name). Once
// RecordMadeForCleanup was called, every file and folder made is kept, below the anchor
// or not, and nothing is forgotten; CleanUpMade removes those that are still what was
// made, folders once empty.
void NoteMade(const std::wstring& path, const w32::FileId& id);
void ForgetMade();
bool LandsOnOtherName(const std::wstring& path, bool lookAtFile);
void CleanUpMade();

// Handles (dos_handles.cpp): DOS handles are small numbers from 5 up, each naming one
// file this layer opened.
WORD AddHandle(w32::Handle file);
w32::Handle HandleFor(WORD handle);  // null when the handle is not ours
void RemoveHandle(WORD handle);

// The buffers below the handle services (platform/common/file_buffers.h), over this
// layer's raw calls (raw_file_calls.cpp). StartReadAhead gives a handle opened for reading
// only a buffer; NoteWriter records a handle that may write (id null: not looked at yet).
void StartReadAhead(WORD handle);
void NoteWriter(WORD handle, const w32::FileId* id);
using file_buffers::BeforeOtherService;
using file_buffers::BeforeWrite;
using file_buffers::GatheredWrite;
using file_buffers::ReadAhead;
using file_buffers::SeekAhead;

// The services behind DOS3Call (dos_services.h): opening, the other handle services and
// the file time in dos_handles.cpp, folders, finds and paths in dos_names.cpp; read, write
// and close are the file buffers' own. The POSIX layer has its twins under the same names.
bool OwnsHandle(WORD handle);
dos_services::Opened OpenFile(const dos_services::OpenRequest& request);
WORD SetFileLength(WORD handle);
WORD SeekFile(WORD handle, int64_t offset, int whence, uint64_t& position);
WORD GetFileTime(WORD handle, WORD& date, WORD& time);
WORD SetFileTime(WORD handle, WORD date, WORD time);
WORD MakeFolder(const char* path);
WORD ChangeFolder(const char* path);
WORD FindFirst(const char* path, dos_services::Found& found);
std::string OtherPathForm(const char* path, bool shortForm);
void SelectDrive(WORD drive);
WORD VolumeInfo(const char* root, dos_services::Volume& volume);

}  // namespace dos
