// File handles over the DOS services: open, read, write, seek, close, date and time.
//
// Every operation that fails returns -1 and leaves an error number in FileError (2 not
// found, 9 bad handle or failed transfer, 13 access denied, 22 invalid argument, 24 too
// many open files, 28 disk full) with the raw DOS code in DosError. Nothing is shown.
#pragma once

#include <cstdint>

extern int16_t FileError;
extern uint16_t DosError;

constexpr uint16_t OPEN_READ = 0x8000;          // own file: read only, must exist
constexpr uint16_t OPEN_CREATE_RW = 0x8302;     // output: read-write, create, truncate

int16_t FileOpen(const char* name, uint16_t flags);  // name in ANSI form, < 260 chars
int16_t FileRead(int16_t handle, void* data, uint16_t count);
int16_t FileWrite(int16_t handle, const void* data, uint16_t count);
// Offsets from the start (whence 0) are unsigned, up to 4 GiB - 1; from the current
// position or the end they are signed. The result is the new position, or -1 on failure,
// which the position 0xFFFFFFFF reads alike.
int32_t FileSeek(int16_t handle, int32_t offset, uint16_t whence);
// Moves to offset from the start; true only when the system moved the pointer there. A
// caller that must know tells a failure from the position 0xFFFFFFFF this way.
bool FileSeekTo(int16_t handle, uint32_t offset);
// The extended seek (DOS 7142h) beside the 32-bit one: a signed 64-bit offset, whence as
// for FileSeek, the new position counted from the start, or -1 on failure (FileError 9, or
// 22 for a whence above 2). Where the system lacks the extended call, a move that the
// 32-bit seek can make is made by it; any other fails with 22. A position before the start
// is a failure; one beyond the end is not.
int64_t FileSeek64(int16_t handle, int64_t offset, uint16_t whence);
// The current position, 64-bit; -1 on failure.
int64_t FileTell64(int16_t handle);
int16_t FileClose(int16_t handle);
uint16_t SetFileDateTime(int16_t handle, uint16_t date, uint16_t time);
int16_t MapDosError();
bool NoLongNameApi();

// Forgets the long-name decision so that a test can decide it again.
void ResetLongNameDecision();
