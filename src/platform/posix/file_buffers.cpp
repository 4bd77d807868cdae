// The buffers below the handle services: read-ahead for handles that read a regular file,
// and one buffer that gathers the writes of a file.
//
// Read-ahead: one 64 KiB buffer per handle, so that the many small reads and short forward
// seeks of a walk over an archive cost no system call until the buffer is used up. What a
// caller sees is exactly what the plain calls give: the same bytes, the same positions, a
// short count only at the end of the file. A write through this layer to the same file
// (same device and inode) drops the buffers that hold its old contents first.
//
// Gathered writes: the pieces written to a file are gathered in one buffer of
// WRITE_GATHER_SIZE bytes and handed to the system when it is full, in one write. The
// buffer serves one handle at a time: a write to another handle first hands the gathered
// bytes of the first to the system. Every other service on the gathering handle (read,
// seek, length, date and time, close) and a read ahead of the same file first hand them
// over too, so that nothing can tell the gathered bytes from written ones. A write the
// system refuses is reported on that file's own calls: on the write that handed the bytes
// over, or, when another service did, on the next write or the close of the file.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "platform/posix/posix_internal.h"

namespace posix {

namespace {

constexpr size_t AHEAD_SIZE = 65536;

struct Ahead {
  dev_t device;
  ino_t inode;
  off_t end = 0;    // the descriptor's own position: the file offset just past data[len]
  size_t pos = 0;   // the next byte a caller gets
  size_t len = 0;   // bytes held
  unsigned char data[AHEAD_SIZE];
};

// What this layer knows of one descriptor: its buffer, when it reads ahead, and, when it
// may write, the file it writes (known: its device and inode have been looked at).
struct Descriptor {
  std::unique_ptr<Ahead> ahead;
  int lost = 0;  // the errno of gathered bytes the system refused, not yet reported
  bool writer = false;
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
};

std::vector<Descriptor> descriptors;  // by descriptor number
size_t aheadCount = 0;

// The gathered bytes of one handle (owner; -1 none), allocated on the first write.
struct Gather {
  int owner = -1;
  size_t len = 0;
  unsigned char data[WRITE_GATHER_SIZE];
};
Gather* gather = nullptr;

Descriptor* Find(int fd) {
  if (fd < 0 || static_cast<size_t>(fd) >= descriptors.size()) return nullptr;
  return &descriptors[static_cast<size_t>(fd)];
}

Descriptor& Entry(int fd) {
  if (static_cast<size_t>(fd) >= descriptors.size()) descriptors.resize(static_cast<size_t>(fd) + 1);
  return descriptors[static_cast<size_t>(fd)];
}

Ahead* Lookup(int fd) {
  Descriptor* d = Find(fd);
  return d ? d->ahead.get() : nullptr;
}

off_t Logical(const Ahead& a) { return a.end - static_cast<off_t>(a.len - a.pos); }

// Gives the buffer up and puts the descriptor where the caller's position is.
void Drop(int fd, Ahead& a) {
  if (a.pos == a.len) {
    a.pos = a.len = 0;
    return;
  }
  off_t here = Logical(a);
  if (lseek(fd, here, SEEK_SET) == here) {
    a.end = here;
    a.pos = a.len = 0;
  }
}

// Writes count bytes; 0 or the errno that stopped it, with written the bytes written.
int WriteAll(int fd, const unsigned char* data, size_t count, size_t& written) {
  written = 0;
  while (written < count) {
    ssize_t n = write(fd, data + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    written += static_cast<size_t>(n);
  }
  return 0;
}

bool DiskFull(int err) { return err == ENOSPC || err == EFBIG || err == EDQUOT; }

// Hands the gathered bytes to the system; 0 or the errno of a refusal, after which the
// bytes are given up (the buffer is bounded, and the file has lost them either way).
int HandOver() {
  if (!gather || gather->len == 0) return 0;
  size_t written = 0;
  int err = WriteAll(gather->owner, gather->data, gather->len, written);
  gather->len = 0;
  return err;
}

// HandOver for a service other than the file's own write: a refusal is kept for the
// file's next write or its close.
void HandOverLater() {
  if (!gather || gather->len == 0) return;
  int owner = gather->owner;
  if (int err = HandOver(); err != 0 && Find(owner)) Entry(owner).lost = err;
}

// The answer to a write that found err: a full disk is a short count (none of this
// write's bytes are known to be on disk), any other refusal a failure.
WORD Refused(int err, size_t& done) {
  done = 0;
  return DiskFull(err) ? 0 : DOS_ACCESS_DENIED;
}

// Before a read ahead from the system: the gathered bytes of the same file go first.
void GatheredOf(const Ahead& a) {
  if (!gather || gather->len == 0) return;
  const Descriptor* w = Find(gather->owner);
  if (w && w->known && w->device == a.device && w->inode == a.inode) HandOverLater();
}

}  // namespace

// For a descriptor that this layer has just opened.
void StartReadAhead(int fd, const struct stat& info) {
  if (fd < 0 || !S_ISREG(info.st_mode)) return;
  std::unique_ptr<Ahead> a(new (std::nothrow) Ahead);
  if (!a) return;  // plain reads then
  // A file this layer created is new, so no buffer can hold its contents; but a buffer
  // started now may, so the writers that were never looked at are looked at first.
  for (size_t i = 0; i < descriptors.size(); ++i) {
    Descriptor& w = descriptors[i];
    struct stat now {};
    if (w.writer && !w.known && fstat(static_cast<int>(i), &now) == 0) {
      w.known = true;
      w.device = now.st_dev;
      w.inode = now.st_ino;
    }
  }
  a->device = info.st_dev;
  a->inode = info.st_ino;
  a->end = 0;  // a descriptor just opened stands at the start
  Entry(fd).ahead = std::move(a);
  ++aheadCount;
}

void NoteWriter(int fd, const struct stat* info) {
  if (fd < 0) return;
  Descriptor& d = Entry(fd);
  d.writer = true;
  d.known = info != nullptr;
  d.device = info ? info->st_dev : 0;
  d.inode = info ? info->st_ino : 0;
}

void HandleClosed(int fd) {
  Descriptor* d = Find(fd);
  if (!d) return;
  if (d->ahead) --aheadCount;
  *d = Descriptor{};
}

void BeforeWrite(int fd) {
  if (aheadCount == 0) return;
  const Descriptor* w = Find(fd);
  if (!w || !w->known) return;
  for (size_t i = 0; i < descriptors.size(); ++i)
    if (Ahead* a = descriptors[i].ahead.get(); a && a->device == w->device && a->inode == w->inode)
      Drop(static_cast<int>(i), *a);
}

bool ReadAhead(int fd, unsigned char* out, size_t count, ssize_t& result) {
  Ahead* a = Lookup(fd);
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
    ssize_t n = direct ? read(fd, out + done, count - done) : read(fd, a->data, AHEAD_SIZE);
    if (n < 0 && errno == EINTR) continue;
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
  result = static_cast<ssize_t>(done);
  return true;
}

bool SeekAhead(int fd, off_t offset, int whence, off_t& position) {
  Ahead* a = Lookup(fd);
  if (!a) return false;
  off_t target;
  if (whence == SEEK_END) {
    GatheredOf(*a);
    target = lseek(fd, offset, SEEK_END);
    if (target >= 0) {
      a->end = target;
      a->pos = a->len = 0;
    }
    position = target;
    return true;
  }
  // A move past the largest position is refused as lseek refuses it, without overflow.
  if (whence == SEEK_CUR && offset > 0 && Logical(*a) > std::numeric_limits<off_t>::max() - offset) {
    position = -1;
    return true;
  }
  target = whence == SEEK_SET ? offset : Logical(*a) + offset;
  if (target < 0) {  // before the start: refused as lseek refuses it
    position = -1;
    return true;
  }
  off_t start = a->end - static_cast<off_t>(a->len);
  if (target >= start && target <= a->end) {
    a->pos = static_cast<size_t>(target - start);
    position = target;
    return true;
  }
  position = lseek(fd, target, SEEK_SET);
  if (position >= 0) {
    a->end = position;
    a->pos = a->len = 0;
  }
  return true;
}

WORD GatheredWrite(int fd, const unsigned char* data, size_t count, size_t& done) {
  Descriptor* d = Find(fd);
  if (!d || !d->writer) {  // not opened for writing: the system answers
    int err = WriteAll(fd, data, count, done);
    return err == 0 || DiskFull(err) ? 0 : DOS_ACCESS_DENIED;
  }
  if (d->lost) {
    int err = d->lost;
    d->lost = 0;
    return Refused(err, done);
  }
  if (!gather) gather = new (std::nothrow) Gather;
  if (!gather) {  // plain writes then
    int err = WriteAll(fd, data, count, done);
    return err == 0 || DiskFull(err) ? 0 : DOS_ACCESS_DENIED;
  }
  static_assert(WRITE_GATHER_SIZE > 0xFFFF, "a DOS write always fits the gather buffer");
  if (gather->owner != fd) {
    HandOverLater();
    gather->owner = fd;
  }
  if (gather->len + count > WRITE_GATHER_SIZE)
    if (int err = HandOver()) return Refused(err, done);
  memcpy(gather->data + gather->len, data, count);
  gather->len += count;
  done = count;
  if (gather->len == WRITE_GATHER_SIZE)
    if (int err = HandOver()) return Refused(err, done);
  return 0;
}

void BeforeOtherService(int fd) {
  if (gather && gather->owner == fd) HandOverLater();
}

WORD FinishWrites(int fd) {
  int err = 0;
  if (gather && gather->owner == fd) {
    err = HandOver();
    gather->owner = -1;
  }
  if (Descriptor* d = Find(fd); d && d->lost) {
    if (!err) err = d->lost;
    d->lost = 0;
  }
  if (!err) return 0;
  return DiskFull(err) ? DOS_WRITE_FAULT : DOS_ACCESS_DENIED;
}

}  // namespace posix
