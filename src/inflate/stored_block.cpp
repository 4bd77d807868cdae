// Stored blocks: LEN and its complement, then the block's bytes into the window as they
// stand.
#include <cstring>

#include "inflate/byte_source.h"
#include "inflate/inflate.h"
#include "inflate/inflate_state.h"
#include "spine/sfx_state.h"

int InflateStored() {
  InflateState& s = inflateState;
  SkipBits(s.bitCount & 7);
  uint16_t length = ReadBits(16);
  uint16_t complement = ReadBits(16);
  if (LookAheadUsed(s.bitCount) || complement != static_cast<uint16_t>(~length))
    return INFLATE_BAD_DATA;

  // Whole bytes still in the bit buffer come first; then the input goes over in runs
  // that stop at the window's end and at the end of the piece at hand, and each used-up
  // piece is followed by the next one whole.
  uint8_t* window = sfx.decodeWindow;
  uint32_t pos = s.windowPos;
  while (length) {
    uint32_t run;
    if (s.bitCount >= 8) {
      uint8_t byte = static_cast<uint8_t>(s.bitBuffer);
      SkipBits(8);
      if (LookAheadUsed(s.bitCount)) return INFLATE_BAD_DATA;  // a made-up byte: the data ends early
      window[pos] = byte;
      run = 1;
    } else {
      if (sfx.inputLeft == 0) {
        if (FillInput() == 0) return INFLATE_BAD_DATA;  // the block's data ends early
        sfx.inputLeft = static_cast<int16_t>(sfx.inputLeft + 1);  // the whole piece is ours
      }
      run = static_cast<uint16_t>(sfx.inputLeft);
      if (run > length) run = length;
      if (run > WINDOW_SIZE - pos) run = WINDOW_SIZE - pos;
      std::memcpy(window + pos, sfx.inputNext, run);
      sfx.inputNext += run;
      sfx.inputLeft = static_cast<int16_t>(sfx.inputLeft - run);
    }
    pos += run;
    length = static_cast<uint16_t>(length - run);
    if (pos == WINDOW_SIZE) {
      FlushWindow(WINDOW_SIZE);
      pos = 0;
      if (s.outputRefused) return INFLATE_BAD_DATA;
    }
  }
  s.windowPos = static_cast<uint16_t>(pos);
  return INFLATE_OK;
}
