// The buffers below the handle services on Windows: read-ahead for handles that read a
// file, and one buffer that gathers the writes of a file. The POSIX layer keeps the same
// two buffers under the same names and rules.
//
// Read-ahead: one 64 KiB buffer per handle, so that the many small reads and short forward
// seeks of a walk over an archive cost no system call until the buffer is used up. What a
// caller sees is exactly what the plain calls give: the same bytes, the same positions, a
// short count only at the end of the file. A write through this layer to the same file
// (same volume and file number) drops the buffers that hold its old contents first.
//
// Gathered writes: the pieces written to a file are gathered in one buffer of
// WRITE_GATHER_SIZE bytes and handed to the system when it is full, in one write. The
// buffer serves one handle at a time: a write to another handle first hands the gathered
// bytes of the first to the system. Every other service on the gathering handle (read,
// seek, length, date and time, close) and a read ahead of the same file first hand them
// over too, so that nothing can tell the gathered bytes from written ones. A write the
// system refuses is reported on that file's own calls: on the write that handed the bytes
// over, or, when another service did, on the next write or the close of the file.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/win32/dos_internal.h"

namespace dos {

namespace {

constexpr size_t AHEAD_SIZE = 65536;
constexpr uint32_t ERROR_HANDLE_DISK_FULL = 39, ERROR_DISK_FULL = 112, ERROR_WRITE_FAULT = 29;

struct Ahead {
  w32::FileId id;
  int64_t end = 0;  // the handle's own position: the file offset just past data[len]
  size_t pos = 0;   // the next byte a caller gets
  size_t len = 0;   // bytes held
  unsigned char data[AHEAD_SIZE];
};

// What this layer knows of one handle: its buffer, when it reads ahead, and, when it may
// write, the file it writes (known: its identity has been looked at).
struct Buffered {
  std::unique_ptr<Ahead> ahead;
  uint32_t lost = 0;  // the system's code for gathered bytes it refused, not yet reported
  bool writer = false;
  bool known = false;
  w32::FileId id{};
};

std::vector<Buffered> buffered;  // by DOS handle
size_t aheadCount = 0;

// The gathered bytes of one handle (owner; 0 none: no DOS handle is 0), allocated on the
// first write.
struct Gather {
  WORD owner = 0;
  size_t len = 0;
  unsigned char data[WRITE_GATHER_SIZE];
};
Gather* gather = nullptr;

Buffered* Find(WORD handle) { return handle < buffered.size() ? &buffered[handle] : nullptr; }

Buffered& Entry(WORD handle) {
  if (handle >= buffered.size()) buffered.resize(size_t{handle} + 1);
  return buffered[handle];
}

Ahead* Lookup(WORD handle) {
  Buffered* b = Find(handle);
  return b ? b->ahead.get() : nullptr;
}

int64_t Logical(const Ahead& a) { return a.end - static_cast<int64_t>(a.len - a.pos); }

// Gives the buffer up and puts the handle where the caller's position is.
void Drop(WORD handle, Ahead& a) {
  if (a.pos == a.len) {
    a.pos = a.len = 0;
    return;
  }
  int64_t here = Logical(a);
  if (w32::Seek(HandleFor(handle), here, 0) == here) {
    a.end = here;
    a.pos = a.len = 0;
  }
}

bool DiskFull(uint32_t error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

// Writes count bytes; 0 or the system's code that stopped it, with written the bytes
// written. A write that takes nothing is a full disk.
uint32_t WriteAll(WORD handle, const unsigned char* data, size_t count, size_t& written) {
  written = 0;
  while (written < count) {
    uint32_t error = 0;
    int64_t n = w32::WriteFile(HandleFor(handle), data + written, static_cast<uint32_t>(count - written), error);
    if (n < 0) return error ? error : ERROR_WRITE_FAULT;
    written += static_cast<size_t>(n);
    if (error) return error;  // a full disk, after a short count
    if (n == 0) return ERROR_DISK_FULL;
  }
  return 0;
}

// The answer of a write that is not gathered: a full disk is a short count.
WORD Plain(WORD handle, const unsigned char* data, size_t count, size_t& done) {
  uint32_t error = WriteAll(handle, data, count, done);
  return error == 0 || DiskFull(error) ? 0 : DOS_ACCESS_DENIED;
}

// Hands the gathered bytes to the system; 0 or the code of a refusal, after which the bytes
// are given up (the buffer is bounded, and the file has lost them either way).
uint32_t HandOver() {
  if (!gather || gather->len == 0) return 0;
  size_t written = 0;
  uint32_t error = WriteAll(gather->owner, gather->data, gather->len, written);
  gather->len = 0;
  return error;
}

// HandOver for a service other than the file's own write: a refusal is kept for the
// file's next write or its close.
void HandOverLater() {
  if (!gather || gather->len == 0) return;
  WORD owner = gather->owner;
  if (uint32_t error = HandOver(); error != 0 && Find(owner)) Entry(owner).lost = error;
}

// The answer to a write that found error: a full disk is a short count (none of this
// write's bytes are known to be on disk), any other refusal a failure.
WORD Refused(uint32_t error, size_t& done) {
  done = 0;
  return DiskFull(error) ? 0 : DOS_ACCESS_DENIED;
}

// Before a read ahead from the system: the gathered bytes of the same file go first.
void GatheredOf(const Ahead& a) {
  if (!gather || gather->len == 0) return;
  const Buffered* w = Find(gather->owner);
  if (w && w->known && w->id == a.id) HandOverLater();
}

}  // namespace

void StartReadAhead(WORD handle) {
  w32::FileId id{};
  if (!w32::IdentityOf(HandleFor(handle), id)) return;  // plain reads then
  std::unique_ptr<Ahead> a(new (std::nothrow) Ahead);
  if (!a) return;
  // A file this layer created is new, so no buffer can hold its contents; but a buffer
  // started now may, so the writers that were never looked at are looked at first.
  for (size_t i = 0; i < buffered.size(); ++i) {
    Buffered& w = buffered[i];
    if (w.writer && !w.known && w32::IdentityOf(HandleFor(static_cast<WORD>(i)), w.id)) w.known = true;
  }
  a->id = id;
  a->end = 0;  // a handle just opened stands at the start
  Entry(handle).ahead = std::move(a);
  ++aheadCount;
}

void NoteWriter(WORD handle, const w32::FileId* id) {
  Buffered& b = Entry(handle);
  b.writer = true;
  b.known = id != nullptr;
  b.id = id ? *id : w32::FileId{};
}

void HandleClosed(WORD handle) {
  Buffered* b = Find(handle);
  if (!b) return;
  if (b->ahead) --aheadCount;
  *b = Buffered{};
}

void BeforeWrite(WORD handle) {
  if (aheadCount == 0) return;
  const Buffered* w = Find(handle);
  if (!w || !w->known) return;
  for (size_t i = 0; i < buffered.size(); ++i)
    if (Ahead* a = buffered[i].ahead.get(); a && a->id == w->id) Drop(static_cast<WORD>(i), *a);
}

bool ReadAhead(WORD handle, unsigned char* out, size_t count, int64_t& result) {
  Ahead* a = Lookup(handle);
  if (!a) return false;
  size_t done = 0;
  while (done < count) {
    if (a->pos < a->len) {
      size_t n = a->len - a->pos < count - done ? a->len - a->pos : count - done;
      memcpy(out + done, a->data + a->pos, n);
      a->pos += n;
      done += n;
      continue;
    }
    GatheredOf(*a);
    bool direct = count - done >= AHEAD_SIZE;
    uint32_t error = 0;
    int64_t n = direct ? w32::ReadFile(HandleFor(handle), out + done, static_cast<uint32_t>(count - done), error)
                       : w32::ReadFile(HandleFor(handle), a->data, AHEAD_SIZE, error);
    if (n < 0) {
      result = -1;
      return true;
    }
    if (n == 0) break;
    a->end += n;
    if (direct) {
      done += static_cast<size_t>(n);
    } else {
      a->pos = 0;
      a->len = static_cast<size_t>(n);
    }
  }
  result = static_cast<int64_t>(done);
  return true;
}

bool SeekAhead(WORD handle, int64_t offset, int whence, int64_t& position) {
  Ahead* a = Lookup(handle);
  if (!a) return false;
  if (whence == 2) {
    GatheredOf(*a);
    int64_t target = w32::Seek(HandleFor(handle), offset, 2);
    if (target >= 0) {
      a->end = target;
      a->pos = a->len = 0;
    }
    position = target;
    return true;
  }
  int64_t target = whence == 0 ? offset : Logical(*a) + offset;
  if (target < 0) {  // before the start: refused as the system refuses it
    position = -1;
    return true;
  }
  int64_t start = a->end - static_cast<int64_t>(a->len);
  if (target >= start && target <= a->end) {
    a->pos = static_cast<size_t>(target - start);
    position = target;
    return true;
  }
  position = w32::Seek(HandleFor(handle), target, 0);
  if (position >= 0) {
    a->end = position;
    a->pos = a->len = 0;
  }
  return true;
}

WORD GatheredWrite(WORD handle, const unsigned char* data, size_t count, size_t& done) {
  Buffered* b = Find(handle);
  if (!b || !b->writer) return Plain(handle, data, count, done);  // the system answers
  if (b->lost) {
    uint32_t error = b->lost;
    b->lost = 0;
    return Refused(error, done);
  }
  if (!gather) gather = new (std::nothrow) Gather;
  if (!gather) return Plain(handle, data, count, done);
  static_assert(WRITE_GATHER_SIZE > 0xFFFF, "a DOS write always fits the gather buffer");
  if (gather->owner != handle) {
    HandOverLater();
    gather->owner = handle;
  }
  if (gather->len + count > WRITE_GATHER_SIZE)
    if (uint32_t error = HandOver()) return Refused(error, done);
  memcpy(gather->data + gather->len, data, count);
  gather->len += count;
  done = count;
  if (gather->len == WRITE_GATHER_SIZE)
    if (uint32_t error = HandOver()) return Refused(error, done);
  return 0;
}

void BeforeOtherService(WORD handle) {
  if (gather && gather->owner == handle) HandOverLater();
}

WORD FinishWrites(WORD handle) {
  uint32_t error = 0;
  if (gather && gather->owner == handle) {
    error = HandOver();
    gather->owner = 0;
  }
  if (Buffered* b = Find(handle); b && b->lost) {
    if (!error) error = b->lost;
    b->lost = 0;
  }
  if (!error) return 0;
  return DiskFull(error) ? DOS_WRITE_FAULT : DOS_ACCESS_DENIED;
}

}  // namespace dos
