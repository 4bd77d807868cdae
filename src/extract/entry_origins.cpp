// Which entries were made on Unix or macOS: known only from the central directory, which
// lies behind all the data, and needed at each local header, where the name is read.
//
// So before the walk the central directory is read once, front to back, and one bit per
// entry says whether its "version made by" names Unix (3) or macOS (19). The walk meets
// the local headers in the order of the directory: every writer lists its entries in the
// order it wrote them, and mksfx writes both in one order. The bits are taken only where
// the directory shows that order (its local header offsets rising, the first at the
// archive's start); a directory that cannot be read, or lists its entries in another
// order, gives no bits, and every unflagged name is then read in the OEM code page, as
// it would be without this look. The walk itself trusts nothing read here.
#include <cstring>

#include "extract/extract.h"
#include "fileio/file_io.h"
#include "format/little_endian.h"
#include "format/zip_format.h"
#include "spine/sfx_state.h"

namespace {

constexpr uint32_t MAX_LISTED = 65536;  // the end record counts in 16 bits
constexpr uint16_t END_SIZE = sizeof(EndRecord);
constexpr uint16_t CENTRAL_SIZE = sizeof(CentralHeaderRecord);

uint8_t madeOnUnix[MAX_LISTED / 8];
uint32_t entriesWalked;

// Reads the bits; false when the directory does not give them.
bool ReadBits() {
  uint32_t endAt = StubHeader().endRecordOffset;
  uint8_t end[END_SIZE];
  if (endAt == 0 || !FileSeekTo(sfx.archiveFile, endAt) ||
      FileRead(sfx.archiveFile, end, END_SIZE) != END_SIZE || Get32(end) != END_RECORD_SIGNATURE)
    return false;
  uint16_t count = Get16(end + offsetof(EndRecord, totalEntries));
  if (!FileSeekTo(sfx.archiveFile, Get32(end + offsetof(EndRecord, directoryOffset)))) return false;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t header[CENTRAL_SIZE];
    if (FileRead(sfx.archiveFile, header, CENTRAL_SIZE) != CENTRAL_SIZE ||
        Get32(header) != CENTRAL_HEADER_SIGNATURE)
      return false;
    uint32_t localAt = Get32(header + offsetof(CentralHeaderRecord, localHeaderOffset));
    if (i == 0 ? localAt != StubHeader().archiveStart : localAt <= previous) return false;
    previous = localAt;
    uint8_t system = header[offsetof(CentralHeaderRecord, versionMadeBy) + 1];
    if (system == MADE_ON_UNIX || system == MADE_ON_MACOS)
      madeOnUnix[i / 8] = static_cast<uint8_t>(madeOnUnix[i / 8] | 1 << (i % 8));
    SkipArchiveBytes(static_cast<uint32_t>(Get16(header + offsetof(CentralHeaderRecord, nameLength))) +
                     Get16(header + offsetof(CentralHeaderRecord, extraLength)) +
                     Get16(header + offsetof(CentralHeaderRecord, commentLength)));
  }
  return true;
}

}  // namespace

void ReadEntryOrigins() {
  entriesWalked = 0;
  memset(madeOnUnix, 0, sizeof madeOnUnix);
  if (!ReadBits()) memset(madeOnUnix, 0, sizeof madeOnUnix);
}

bool NextEntryMadeOnUnix() {
  uint32_t i = entriesWalked++;
  return i < MAX_LISTED && (madeOnUnix[i / 8] >> (i % 8) & 1) != 0;
}
