// Shared pieces of the POSIX platform layer: path forms, errno to DOS codes, handles.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/common/dos_services.h"
#include "platform/common/file_buffers.h"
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
// Keeps the folder leaf, just made in dirFd, in the chain behind dirFd when that is a kept
// folder (in place of what the chain held below it): the files made in it next need no
// walk, and the question whether one of them is there is answered without a look, as in
// any folder of the chain that this layer made.
void KeepMadeFolder(int dirFd, const std::string& leaf);

// How many folders lie between the anchor and the last component of path (either
// separator): 0 for a name right in the anchor. -1 when path is not below the anchor.
int FoldersBelowAnchor(const char* path);

// The files this layer has made since the anchor was last set (unix_mode.cpp): an
// extraction pass changes the modes of its own files only. SetPathAnchor forgets them.
void NoteCreatedFile(int fd);
// A file or folder made as leaf in dirFd for dosName; kept for CleanUpMade once
// RecordMadeForCleanup was called (cleanup_journal.cpp).
void NoteMadeForCleanup(int dirFd, const std::string& leaf, const char* dosName);
// Removes what was noted and is still what was made (see cleanup_journal.cpp).
void CleanUpMade();
void ForgetCreatedFiles();

// The handles that DOS calls may use: only those this layer opened.
void RememberHandle(int fd);
void ForgetHandle(int fd);
bool IsOurHandle(int fd);

// The moment when as a packed DOS date and time of the local zone, the year kept within
// 1980 to 2107 (dos_handles.cpp).
void PackedTime(time_t when, WORD& date, WORD& time);

// The buffers below the handle services (platform/common/file_buffers.h), over this
// layer's raw calls (raw_file_calls.cpp). StartReadAhead gives a descriptor opened for
// reading only a buffer when it is a regular file; NoteWriter records one that may write
// (info null: a file this layer has just created).
void StartReadAhead(int fd, const struct stat& info);
void NoteWriter(int fd, const struct stat* info);
using file_buffers::BeforeOtherService;
using file_buffers::BeforeWrite;
using file_buffers::GatheredWrite;
using file_buffers::ReadAhead;
using file_buffers::SeekAhead;
using file_buffers::WRITE_GATHER_SIZE;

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

// The services behind DOS3Call (dos_services.h): opening in dos_open.cpp, the other handle
// services and the file time in dos_handles.cpp, folders, finds and paths in
// dos_names.cpp; read, write and close are the file buffers' own. The Windows layer has
// its twins under the same names.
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

}  // namespace posix
