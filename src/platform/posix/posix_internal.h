// Shared pieces of the POSIX platform layer: path forms, errno to DOS codes, handles.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/common/dos_services.h"
#include "platform/kernel.h"

namespace posix {

// A DOS name (either separator) in the form the system takes: every '\' becomes '/'.
std::string SystemPath(const char* dosName);
// The system's name in the OEM form that DOS callers see: every '/' becomes '\'.
std::string OemPath(const std::string& systemName);

// The DOS code for errno err. A missing name is 2 when its folder exists and 3 when a
// folder on the way is missing; dirFd/leaf name the entry for that test.
WORD DosCodeFor(int err, int dirFd, const char* leaf);

// A path split for the *at() calls: the folder to start from and the rest of the path.
// dirFd is AT_FDCWD or an open folder: one the owner closes, or one the path anchor keeps
// (borrowed). reused: the anchor's kept folders were there before this path was resolved.
struct SplitPath {
  int dirFd;
  std::string leaf;
  bool borrowed = false;
  bool reused = false;
  SplitPath();
  ~SplitPath();
  SplitPath(const SplitPath&) = delete;
  SplitPath& operator=(const SplitPath&) = delete;
};

// Prepares dosName for an operation that creates or writes the final component. Below
// the anchor every folder component is walked without following links; a link, a ".."
// or a non-folder on the way refuses the path. Returns 0 or the DOS code.
// The folders are kept open until the anchor is set again or ForgetAnchoredFolders is
// called; an operation that fails with ENOENT in a reused folder forgets them and tries
// once more, since the folder may have been removed in the meantime.
WORD ResolveForWriting(const char* dosName, SplitPath& out);
void ForgetAnchoredFolders();
// The last component of path (either separator) when its folder is a kept one, which
// dirFd then holds; nullptr when it is not. The component stays as it is until the next
// question about a path. knownAbsent tells whether the name is known not to be there: its
// folder was made by this layer and the name was not.
const char* AnchoredFolder(const char* path, int& dirFd, bool& knownAbsent);
// Whether a folder on the way to path (either separator) is known not to be there: the
// deepest kept folder on the way was made by this layer and the next component was not.
bool FolderKnownAbsent(const char* path);
// Records that this layer made leaf (a file or a folder) in dirFd, when dirFd is a kept folder.
void NoteMadeName(int dirFd, const std::string& leaf);

// How many folders lie between the anchor and the last component of path (either
// separator): 0 for a name right in the anchor. -1 when path is not below the anchor.
int FoldersBelowAnchor(const char* path);

// The files this layer has made since the anchor was last set (unix_mode.cpp): an
// extraction pass changes the modes of its own files only. SetPathAnchor forgets them.
void NoteCreatedFile(int fd);
void ForgetCreatedFiles();

// The handles that DOS calls may use: only those this layer opened. CheckHandle answers
// false, with the failure in regs, when BX is not one of them.
void RememberHandle(int fd);
void ForgetHandle(int fd);
bool IsOurHandle(int fd);
bool CheckHandle(DosRegs& regs);

// The moment when as a packed DOS date and time of the local zone, the year kept within
// 1980 to 2107 (dos_handles.cpp).
void PackedTime(time_t when, WORD& date, WORD& time);

// Read-ahead (read_ahead.cpp). StartReadAhead gives a handle opened for reading only a
// buffer when it is a regular file; NoteWriter records a handle that may write (info null:
// a file this layer has just created). ReadAhead and SeekAhead answer false for a handle
// without a buffer, which the plain calls then serve; ReadAhead's result is the count or
// -1 with errno set. BeforeWrite comes before every write or truncation of a handle.
void StartReadAhead(int fd, const struct stat& info);
void NoteWriter(int fd, const struct stat* info);
void HandleClosed(int fd);
void BeforeWrite(int fd);
bool ReadAhead(int fd, unsigned char* out, size_t count, ssize_t& result);
bool SeekAhead(int fd, off_t offset, int whence, off_t& position);

// Copies text into a buffer of size bytes: at most size - 1 characters and a NUL. Returns
// the characters copied; with size 0 or less nothing is written.
inline int CopyOut(std::string_view text, char* buffer, int size) {
  if (size <= 0) return 0;
  size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
inline int CopyOut(const char* text, char* buffer, int size) {
  if (size <= 0) return 0;
  size_t n = strnlen(text, static_cast<size_t>(size - 1));
  memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Failure and success answers.
using dos_services::Fail;
using dos_services::Succeed;

// The DOS functions: opening in dos_open.cpp, the handle functions and the file time in
// dos_handles.cpp, folders, finds and paths in dos_names.cpp.
void DosLongOpen(DosRegs& regs);   // 716Ch
void DosCreate(DosRegs& regs);     // 3Ch
void DosOpen(DosRegs& regs);       // 3Dh
void DosClose(DosRegs& regs);      // 3Eh
void DosRead(DosRegs& regs);       // 3Fh
void DosWrite(DosRegs& regs);      // 40h
void DosSeek(DosRegs& regs);       // 42h
void DosSeek64(DosRegs& regs);     // 7142h
void DosFileTime(DosRegs& regs);   // 5700h get, 5701h set
void DosMakeDir(DosRegs& regs);    // 39h, 7139h
void DosChangeDir(DosRegs& regs);  // 3Bh, 713Bh
void DosLongFindFirst(DosRegs& regs);  // 714Eh
void DosFindFirst(DosRegs& regs);  // 4Eh
void DosPathForm(DosRegs& regs);   // 7160h
void DosSelectDrive(DosRegs& regs);  // 0Eh
void DosVolumeInfo(DosRegs& regs);   // 71A0h

}  // namespace posix
