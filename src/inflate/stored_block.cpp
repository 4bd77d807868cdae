// Stored blocks: LEN and its complement, then the block's bytes into the window as they
// stand. The copy runs for every byte of the block, so this file keeps the decoder's
// speed; the rest of a block's set-up (inflate_blocks.cpp) is built for size.
#include <cstring>

#include "inflate/byte_source.h"
#include "inflate/inflate.h"
#include "spine/sfx_state.h"

int InflateStored() {
  SkipBits(bitCount & 7);
  uint16_t length = ReadBits(16);
  uint16_t complement = ReadBits(16);
  if (LookAheadUsed(bitCount) || complement != static_cast<uint16_t>(~length)) return 1;

  // Whole bytes still in the bit buffer come first; then the input goes over in runs
  // that stop at the window's end and at the end of the piece at hand, and each used-up
  // piece is followed by the next one whole.
  uint8_t* window = sfx.decodeWindow;
  uint32_t pos = windowPos;
  while (length) {
    uint32_t run;
    if (bitCount >= 8) {
      uint8_t byte = static_cast<uint8_t>(bitBuffer);
      SkipBits(8);
      if (LookAheadUsed(bitCount)) return 1;  // a made-up byte: the block's data ends early
      window[pos] = byte;
      run = 1;
    } else {
      if (sfx.inputLeft == 0) {
        if (FillInput() == 0) return 1;  // the block's data ends early
        sfx.inputLeft = static_cast<int16_t>(sfx.inputLeft + 1);  // the whole piece is ours
      }
      run = static_cast<uint16_t>(sfx.inputLeft);
      if (run > length) run = length;
      if (run > 32768 - pos) run = 32768 - pos;
      std::memcpy(window + pos, sfx.inputNext, run);
      sfx.inputNext += run;
      sfx.inputLeft = static_cast<int16_t>(sfx.inputLeft - run);
    }
    pos += run;
    length = static_cast<uint16_t>(length - run);
    if (pos == 32768) {
      FlushWindow(32768);
      pos = 0;
      if (outputRefused) return 1;
    }
  }
  windowPos = static_cast<uint16_t>(pos);
  return 0;
}
