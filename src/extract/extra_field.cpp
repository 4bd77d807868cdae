// The extra field of a local header: passed over, except the AES record (0x9901) of an
// entry with compression method 99, which names the entry's AES version and strength and
// the method its data is really compressed with.
#include "crypt/aes_entry.h"
#include "extract/extract.h"
#include "fileio/file_io.h"
#include "format/little_endian.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"

namespace {

constexpr uint16_t RECORD_HEAD = 4;  // id and size

void Read(uint8_t* into, uint16_t count) {
  if (FileRead(sfx.archiveFile, into, count) != static_cast<int16_t>(count)) ShowReadError();
}

}  // namespace

void ReadExtraField(uint16_t length) {
  ForgetAesEntry();
  LocalFileHeader& h = sfx.localHeader;
  if (h.method != METHOD_AES || !(h.flags & FLAG_ENCRYPTED)) {
    SkipArchiveBytes(length);
    return;
  }
  while (length >= RECORD_HEAD) {
    uint8_t head[RECORD_HEAD];
    Read(head, RECORD_HEAD);
    length = static_cast<uint16_t>(length - RECORD_HEAD);
    uint16_t size = Get16(head + 2);
    if (size > length) size = length;  // a record cannot reach past the field
    length = static_cast<uint16_t>(length - size);
    if (Get16(head) == AES_EXTRA_ID && size >= AES_EXTRA_SIZE && aesEntry.strength == 0) {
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
}
