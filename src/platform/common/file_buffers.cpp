// The buffers below the handle services (file_buffers.h), over the system's raw calls.
//
// Read-ahead: one 64 KiB buffer per handle, so that the many small reads and short forward
// seeks of a walk over an archive cost no system call until the buffer is used up. What a
// caller sees is exactly what the plain calls give: the same bytes, the same positions, a
// short count only at the end of the file. A write through this layer to the same file
// (the same key) drops the buffers that hold its old contents first.
//
// Gathered writes: the pieces written to a file are gathered in one buffer of
// WRITE_GATHER_SIZE bytes and handed to the system when it is full, in one write. The
// buffer serves one handle at a time: a write to another handle first hands the gathered
// bytes of the first to the system. Every other service on the gathering handle (read,
// seek, length, date and time, close) and a read ahead of the same file first hand them
// over too, so that nothing can tell the gathered bytes from written ones. A write the
// system refuses is reported on that file's own calls: on the write that handed the bytes
// over, or, when another service did, on the next write or the close of the file.
#include "platform/common/file_buffers.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace file_buffers {

namespace {

struct Ahead {
  FileKey key;
  int64_t end = 0;  // the handle's own position: the file offset just past data[len]
  size_t pos = 0;   // the next byte a caller gets
  size_t len = 0;   // bytes held
  unsigned char data[AHEAD_SIZE];
};

// What this layer knows of one handle: its buffer, when it reads ahead, and, when it may
// write, the file it writes (known: its key has been looked at).
struct Buffered {
  std::unique_ptr<Ahead> ahead;
  Refusal lost = Refusal::None;  // gathered bytes the system refused, not yet reported
  bool writer = false;
  bool known = false;
  FileKey key{};
};

std::vector<Buffered> buffered;  // by handle
size_t aheadCount = 0;

// The gathered bytes of one handle (owner; -1 none), allocated on the first write.
struct Gather {
  int owner = -1;
  size_t len = 0;
  unsigned char data[WRITE_GATHER_SIZE];
};
Gather* gather = nullptr;

Buffered* Find(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= buffered.size()) return nullptr;
  return &buffered[static_cast<size_t>(handle)];
}

Buffered& Entry(int handle) {
  if (static_cast<size_t>(handle) >= buffered.size()) buffered.resize(static_cast<size_t>(handle) + 1);
  return buffered[static_cast<size_t>(handle)];
}

Ahead* Lookup(int handle) {
  Buffered* b = Find(handle);
  return b ? b->ahead.get() : nullptr;
}

int64_t Logical(const Ahead& a) { return a.end - static_cast<int64_t>(a.len - a.pos); }

// Gives the buffer up and puts the handle where the caller's position is.
void Drop(int handle, Ahead& a) {
  if (a.pos == a.len) {
    a.pos = a.len = 0;
    return;
  }
  int64_t here = Logical(a);
  if (raw::Seek(handle, here, 0) == here) {
    a.end = here;
    a.pos = a.len = 0;
  }
}

// Writes count bytes, with written the bytes written; what stopped it, if anything. A
// write that takes nothing is a full disk.
Refusal WriteAll(int handle, const unsigned char* data, size_t count, size_t& written) {
  written = 0;
  while (written < count) {
    Refusal refusal = Refusal::None;
    size_t n = raw::Write(handle, data + written, count - written, refusal);
    written += n;
    if (refusal != Refusal::None) return refusal;
    if (n == 0) return Refusal::DiskFull;
  }
  return Refusal::None;
}

// The answer of a write that is not gathered: a full disk is a short count.
WORD Plain(int handle, const unsigned char* data, size_t count, size_t& done) {
  return WriteAll(handle, data, count, done) == Refusal::Other ? DOS_ACCESS_DENIED : 0;
}

// Hands the gathered bytes to the system; what it refused, after which the bytes are
// given up (the buffer is bounded, and the file has lost them either way).
Refusal HandOver() {
  if (!gather || gather->len == 0) return Refusal::None;
  size_t written = 0;
  Refusal refusal = WriteAll(gather->owner, gather->data, gather->len, written);
  gather->len = 0;
  return refusal;
}

// HandOver for a service other than the file's own write: a refusal is kept for the
// file's next write or its close.
void HandOverLater() {
  if (!gather || gather->len == 0) return;
  int owner = gather->owner;
  if (Refusal refusal = HandOver(); refusal != Refusal::None && Find(owner)) Entry(owner).lost = refusal;
}

// The answer to a write that found a refusal: a full disk is a short count (none of this
// write's bytes are known to be on disk), any other refusal a failure.
WORD Refused(Refusal refusal, size_t& done) {
  done = 0;
  return refusal == Refusal::DiskFull ? 0 : DOS_ACCESS_DENIED;
}

// Before a read ahead from the system: the gathered bytes of the same file go first.
void GatheredOf(const Ahead& a) {
  if (!gather || gather->len == 0) return;
  const Buffered* w = Find(gather->owner);
  if (w && w->known && w->key == a.key) HandOverLater();
}

// What the system refused of a handle's writes and no write reported: the gathered bytes
// go first. The handle gathers no more.
Refusal FinishWrites(int handle) {
  Refusal refusal = Refusal::None;
  if (gather && gather->owner == handle) {
    refusal = HandOver();
    gather->owner = -1;
  }
  if (Buffered* b = Find(handle); b && b->lost != Refusal::None) {
    if (refusal == Refusal::None) refusal = b->lost;
    b->lost = Refusal::None;
  }
  return refusal;
}

void HandleClosed(int handle) {
  Buffered* b = Find(handle);
  if (!b) return;
  if (b->ahead) --aheadCount;
  *b = Buffered{};
}

}  // namespace

void StartReadAhead(int handle, const FileKey& key) {
  if (handle < 0) return;
  std::unique_ptr<Ahead> a(new (std::nothrow) Ahead);
  if (!a) return;  // plain reads then
  // A file this layer created is new, so no buffer can hold its contents; but a buffer
  // started now may, so the writers that were never looked at are looked at first.
  for (size_t i = 0; i < buffered.size(); ++i) {
    Buffered& w = buffered[i];
    if (w.writer && !w.known && raw::Identify(static_cast<int>(i), w.key)) w.known = true;
  }
  a->key = key;
  a->end = 0;  // a handle just opened stands at the start
  Entry(handle).ahead = std::move(a);
  ++aheadCount;
}

void NoteWriter(int handle, const FileKey* key) {
  if (handle < 0) return;
  Buffered& b = Entry(handle);
  b.writer = true;
  b.known = key != nullptr;
  b.key = key ? *key : FileKey{};
}

void BeforeWrite(int handle) {
  if (aheadCount == 0) return;
  const Buffered* w = Find(handle);
  if (!w || !w->known) return;
  for (size_t i = 0; i < buffered.size(); ++i)
    if (Ahead* a = buffered[i].ahead.get(); a && a->key == w->key) Drop(static_cast<int>(i), *a);
}

bool ReadAhead(int handle, unsigned char* out, size_t count, int64_t& result) {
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
    int64_t n = direct ? raw::Read(handle, out + done, count - done) : raw::Read(handle, a->data, AHEAD_SIZE);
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

bool SeekAhead(int handle, int64_t offset, int whence, int64_t& position) {
  Ahead* a = Lookup(handle);
  if (!a) return false;
  if (whence == 2) {
    GatheredOf(*a);
    int64_t target = raw::Seek(handle, offset, 2);
    if (target >= 0) {
      a->end = target;
      a->pos = a->len = 0;
    }
    position = target;
    return true;
  }
  // A move past the largest position is refused as the system refuses it, without
  // overflow.
  if (whence == 1 && offset > 0 && Logical(*a) > std::numeric_limits<int64_t>::max() - offset) {
    position = -1;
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
  position = raw::Seek(handle, target, 0);
  if (position >= 0) {
    a->end = position;
    a->pos = a->len = 0;
  }
  return true;
}

WORD GatheredWrite(int handle, const unsigned char* data, size_t count, size_t& done) {
  Buffered* b = Find(handle);
  if (!b || !b->writer) return Plain(handle, data, count, done);  // the system answers
  if (b->lost != Refusal::None) {
    Refusal refusal = b->lost;
    b->lost = Refusal::None;
    return Refused(refusal, done);
  }
  if (!gather) gather = new (std::nothrow) Gather;
  if (!gather) return Plain(handle, data, count, done);
  static_assert(WRITE_GATHER_SIZE > 0xFFFF, "a DOS write always fits the gather buffer");
  if (gather->owner != handle) {
    HandOverLater();
    gather->owner = handle;
  }
  if (gather->len + count > WRITE_GATHER_SIZE)
    if (Refusal refusal = HandOver(); refusal != Refusal::None) return Refused(refusal, done);
  memcpy(gather->data + gather->len, data, count);
  gather->len += count;
  done = count;
  if (gather->len == WRITE_GATHER_SIZE)
    if (Refusal refusal = HandOver(); refusal != Refusal::None) return Refused(refusal, done);
  return 0;
}

void BeforeOtherService(int handle) {
  if (gather && gather->owner == handle) HandOverLater();
}

WORD Read(WORD handle, void* data, WORD count, WORD& done) {
  BeforeOtherService(handle);
  auto* out = static_cast<unsigned char*>(data);
  if (int64_t got; ReadAhead(handle, out, count, got)) {
    if (got < 0) return DOS_ACCESS_DENIED;
    done = static_cast<WORD>(got);
    return 0;
  }
  size_t total = 0;
  while (total < count) {
    int64_t n = raw::Read(handle, out + total, count - total);
    if (n < 0) return DOS_ACCESS_DENIED;
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  done = static_cast<WORD>(total);
  return 0;
}

WORD Write(WORD handle, const void* data, WORD count, WORD& done) {
  BeforeWrite(handle);
  size_t taken = 0;
  WORD code = GatheredWrite(handle, static_cast<const unsigned char*>(data), count, taken);
  done = static_cast<WORD>(taken);
  return code;
}

WORD Close(WORD handle) {
  Refusal refusal = FinishWrites(handle);
  HandleClosed(handle);
  WORD refused = refusal == Refusal::None ? 0 : refusal == Refusal::DiskFull ? DOS_WRITE_FAULT : DOS_ACCESS_DENIED;
  if (!raw::Close(handle)) return refused ? refused : DOS_INVALID_HANDLE;
  return refused;
}

}  // namespace file_buffers
