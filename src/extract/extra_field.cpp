// The extra field of a local header: passed over, except two kinds of block. The zip64
// block (0x0001) gives the 64-bit sizes of an entry whose local sizes are at the mark; the
// AES record (0x9901) of an entry with compression method 99 names the entry's AES version
// and strength and the method its data is really compressed with.
//
// zip64: a block of 16 bytes or more holds both sizes (uncompressed, compressed), and a
// size that is not at the mark must agree with it; a shorter block holds the marked ones in
// that order. A marked size without its value in the block, a size that disagrees, or
// blocks that do not add up to the field are a corrupt header: a size guessed would make
// the walk lose its step. Without a zip64 block the fields are the sizes, the mark
// included, as in an archive without zip64.
#include "crypt/aes_entry.h"
#include "extract/extract.h"
#include "fileio/file_io.h"
#include "format/little_endian.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"

namespace {

constexpr uint16_t RECORD_HEAD = 4;  // id and size, 16 bits each
constexpr uint16_t ZIP64_SIZES = 16;  // the two 8-byte sizes of a local zip64 block

void Read(uint8_t* into, uint16_t count) {
  if (count != 0 && FileRead(sfx.archiveFile, into, count) != static_cast<int16_t>(count))
    ShowReadError();
}

// Puts the zip64 block's values (size bytes of data, at the archive's position) in place.
void TakeZip64Sizes(LocalFileHeader& h, bool uncompressedMarked, bool compressedMarked,
                    uint16_t size) {
  uint8_t values[ZIP64_SIZES];
  uint16_t taken = size < ZIP64_SIZES ? size : ZIP64_SIZES;
  Read(values, taken);
  SkipArchiveBytes(size - taken);
  if (taken == ZIP64_SIZES) {
    uint64_t uncompressed = Get64(values), compressed = Get64(values + 8);
    if ((!uncompressedMarked && uncompressed != h.uncompressedSize) ||
        (!compressedMarked && compressed != h.compressedSize))
      ShowFatal(MessageText(MSG_INVALID_HEADER));
    h.uncompressedSize = uncompressed;
    h.compressedSize = compressed;
    return;
  }
  uint16_t next = 0;
  uint64_t* marked[2] = {uncompressedMarked ? &h.uncompressedSize : nullptr,
                         compressedMarked ? &h.compressedSize : nullptr};
  for (uint64_t* value : marked) {
    if (!value) continue;
    if (next + 8 > taken) ShowFatal(MessageText(MSG_INVALID_HEADER));
    *value = Get64(values + next);
    next = static_cast<uint16_t>(next + 8);
  }
}

}  // namespace

bool ReadExtraField(uint16_t length) {
  ForgetAesEntry();
  LocalFileHeader& h = sfx.localHeader;
  bool uncompressedMarked = h.uncompressedSize == ZIP64_MARK;
  bool compressedMarked = h.compressedSize == ZIP64_MARK;
  bool zip64 = uncompressedMarked || compressedMarked;
  bool aes = h.method == METHOD_AES && (h.flags & FLAG_ENCRYPTED);
  if (!zip64 && !aes) {
    SkipArchiveBytes(length);
    return false;
  }
  bool found = false;
  while (length >= RECORD_HEAD) {
    uint8_t head[RECORD_HEAD];
    Read(head, RECORD_HEAD);
    length = static_cast<uint16_t>(length - RECORD_HEAD);
    uint16_t id = Get16(head), size = Get16(head + 2);
    if (size > length) {
      // A record cannot reach past the field; where sizes depend on it, that is a
      // corrupt header.
      if (zip64) ShowFatal(MessageText(MSG_INVALID_HEADER));
      size = length;
    }
    length = static_cast<uint16_t>(length - size);
    if (id == ZIP64_EXTRA && zip64 && !found) {
      found = true;
      TakeZip64Sizes(h, uncompressedMarked, compressedMarked, size);
      continue;
    }
    if (id == AES_EXTRA_ID && aes && size >= AES_EXTRA_SIZE && aesEntry.strength == 0) {
      uint8_t record[AES_EXTRA_SIZE];
      Read(record, AES_EXTRA_SIZE);
      TakeAesRecord(record);
      size = static_cast<uint16_t>(size - AES_EXTRA_SIZE);
    }
    SkipArchiveBytes(size);
  }
  SkipArchiveBytes(length);
  // Without a record the method stays 99, which the output side refuses.
  if (aesEntry.strength != 0) h.method = aesEntry.method;
  return found;
}
