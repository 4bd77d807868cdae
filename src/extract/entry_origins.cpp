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
#include "spine/sfx_state.h"

namespace {

constexpr uint32_t MAX_LISTED = 65536;  // the end record counts in 16 bits
constexpr uint8_t MADE_ON_UNIX = 3;     // high byte of "version made by"
constexpr uint8_t MADE_ON_MACOS = 19;
constexpr uint16_t END_SIZE = 22;
constexpr uint16_t CENTRAL_SIZE = 46;

uint8_t madeOnUnix[MAX_LISTED / 8];
uint32_t entriesWalked;

uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
uint32_t Long(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// Reads the bits; false when the directory does not give them.
bool ReadBits() {
  uint32_t endAt = StubHeader().endRecordOffset;
  uint8_t end[END_SIZE];
  if (endAt == 0 || !FileSeekTo(sfx.archiveFile, endAt) ||
      FileRead(sfx.archiveFile, end, END_SIZE) != END_SIZE || Long(end) != 0x06054B50)
    return false;
  uint16_t count = Word(end + 10);
  if (!FileSeekTo(sfx.archiveFile, Long(end + 16))) return false;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t header[CENTRAL_SIZE];
    if (FileRead(sfx.archiveFile, header, CENTRAL_SIZE) != CENTRAL_SIZE ||
        Long(header) != 0x02014B50)
      return false;
    uint32_t localAt = Long(header + 42);
    if (i == 0 ? localAt != StubHeader().archiveStart : localAt <= previous) return false;
    previous = localAt;
    if (header[5] == MADE_ON_UNIX || header[5] == MADE_ON_MACOS)
      madeOnUnix[i / 8] = static_cast<uint8_t>(madeOnUnix[i / 8] | 1 << (i % 8));
    SkipArchiveBytes(static_cast<uint32_t>(Word(header + 28)) + Word(header + 30) + Word(header + 32));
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
