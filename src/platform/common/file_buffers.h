// The buffers below the handle services, one piece for every system: read-ahead for
// handles that read a file, and one buffer that gathers the writes of a file. They stand
// on a few raw calls that each system layer defines for its own handles (namespace raw
// below), and are compiled into that layer's library.
//
// A handle is the DOS handle the layer gave out: the descriptor itself on POSIX, a small
// number naming a system handle on Windows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kernel.h"

namespace file_buffers {

constexpr size_t WRITE_GATHER_SIZE = 128 * 1024;
constexpr size_t AHEAD_SIZE = 64 * 1024;

// Which file a handle reaches (a device and inode, a volume and file number): every
// handle of one file has the same key.
struct FileKey {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool operator==(const FileKey&) const = default;
};

// Why a write took no more: a full disk (or a file larger than the system allows) is
// answered with a short count, any other refusal with a failure.
enum class Refusal : uint8_t { None, DiskFull, Other };

// The raw calls of the system, one definition per system layer.
namespace raw {
// Reads up to count bytes at the handle's position: the count (0 at the end) or -1.
int64_t Read(int handle, unsigned char* out, size_t count);
// One write of up to count bytes: the count the system took. refusal says why it took
// none or not all (left None when nothing stopped it).
size_t Write(int handle, const unsigned char* data, size_t count, Refusal& refusal);
// Moves from the start (whence 0), from here (1) or from the end (2): the new position
// or -1.
int64_t Seek(int handle, int64_t offset, int whence);
// The key of the file that handle reaches; false when the system does not tell.
bool Identify(int handle, FileKey& key);
// Closes the handle, which is no longer the layer's whatever the answer; false when the
// system reports a failure.
bool Close(int handle);
}  // namespace raw

// Read-ahead. StartReadAhead gives a handle opened for reading only (a regular file,
// which key names) a buffer; NoteWriter records a handle that may write (key null: not
// looked at yet, as for a file the layer has just made). ReadAhead and SeekAhead answer
// false for a handle without a buffer, which the plain calls then serve; ReadAhead's
// result is the count or -1. SeekAhead takes whence as raw::Seek does. BeforeWrite comes
// before every write or truncation of a handle.
void StartReadAhead(int handle, const FileKey& key);
void NoteWriter(int handle, const FileKey* key);
void BeforeWrite(int handle);
bool ReadAhead(int handle, unsigned char* out, size_t count, int64_t& result);
bool SeekAhead(int handle, int64_t offset, int whence, int64_t& position);

// Gathered writes. GatheredWrite takes count bytes (at most WRITE_GATHER_SIZE) for a
// handle: 0 with done == count, 0 with done short (the disk is full) or the DOS code of
// another refusal; a handle not opened for writing is written to directly.
// BeforeOtherService comes before every other service on a handle.
WORD GatheredWrite(int handle, const unsigned char* data, size_t count, size_t& done);
void BeforeOtherService(int handle);

// The DOS read, write and close of a handle, which both layers' service tables name
// (dos_services.h). Read serves count bytes from the read-ahead, or reads until count or
// the end of the file; Write goes through the gather buffer, a full disk ending it early.
// Both answer 0 or the DOS code, done the bytes moved.
WORD Read(WORD handle, void* data, WORD count, WORD& done);
WORD Write(WORD handle, const void* data, WORD count, WORD& done);

// The close: the gathered bytes go to the system first, and the handle is closed whatever
// the answer. 0; for what the system refused of the handle's writes and no write reported,
// DOS_WRITE_FAULT (a full disk) or DOS_ACCESS_DENIED; else DOS_INVALID_HANDLE when the
// system's close failed.
WORD Close(WORD handle);

}  // namespace file_buffers
