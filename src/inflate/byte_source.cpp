// The byte source and the bit reader: compressed bytes one at a time, from the current
// entry's data (read through ReadEntryData, IO_PIECE bytes at a time, and decrypted in
// place) or from a block that already lies in memory; bits taken least significant first.
//
// inputLeft is a 16-bit count that is only ever compared with 0, so a memory block of up
// to 65535 bytes counts down correctly through the negative values of the signed field.
#include "inflate/byte_source.h"

#include "crypt/traditional.h"
#include "inflate/inflate_seam.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"

const uint16_t bitMasks[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F,
                               0x003F, 0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF,
                               0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

uint16_t FillInput() {
  if (sfx.compressedLeft == 0) {
    sfx.inputLeft = 0;
    return 0;
  }
  uint16_t n = sfx.compressedLeft >= IO_PIECE ? IO_PIECE : static_cast<uint16_t>(sfx.compressedLeft);
  int16_t got = ReadEntryData(sfx.inputBuffer, n);
  if (got != static_cast<int16_t>(n)) ShowReadError();
  sfx.compressedLeft -= n;
  sfx.inputNext = sfx.inputBuffer;
  if (EntryEncrypted()) DecryptEntryData(sfx.inputBuffer, n);
  // The byte NextByte is about to hand out is counted at once.
  sfx.inputLeft = static_cast<int16_t>(n - 1);
  return n;
}
