// The stored method: an entry's bytes copied unchanged from the byte source to the output
// pieces, the one loop of the output side that runs for every byte.
#include <cstring>

#include "extract/extract.h"
#include "inflate/byte_source.h"
#include "inflate/inflate.h"
#include "spine/sfx_state.h"

// Copies a stored entry through the byte source. The first byte of every input piece comes
// from NextByte, which refills the buffer; the rest of the piece is moved in runs, exactly
// as many bytes as a byte-by-byte copy would move between the same two flushes.
void CopyStored() {
  uint16_t byte;
  while (NextByte(byte)) {
    *sfx.outputNext++ = static_cast<uint8_t>(byte);
    if (++sfx.outputCount == IO_PIECE) FlushOutput();
    while (sfx.inputLeft > 0) {
      uint16_t run = static_cast<uint16_t>(sfx.inputLeft);
      uint16_t room = static_cast<uint16_t>(IO_PIECE - sfx.outputCount);
      if (run > room) run = room;
      memcpy(sfx.outputNext, sfx.inputNext, run);
      sfx.inputNext += run;
      sfx.inputLeft = static_cast<int16_t>(sfx.inputLeft - run);
      sfx.outputNext += run;
      sfx.outputCount = static_cast<uint16_t>(sfx.outputCount + run);
      if (sfx.outputCount == IO_PIECE) FlushOutput();
    }
  }
}

