// The decoder's input, the `ByteSource`: bytes from the current entry (IO_PIECE at a
// time, decrypted in place) or from a block in memory; and the bit reader on top of it,
// whose state is in inflateState.
#pragma once

#include <cstdint>

#include "inflate/inflate_state.h"
#include "spine/sfx_state.h"

extern const uint16_t bitMasks[17];

uint16_t FillInput();

// The bit reader's steps, inline: the block headers and the code lengths read every field
// through them. NextByte and EnsureBits are always expanded: under whole-program
// optimisation one copy of an inline function serves every caller, and the copy from the
// block headers, which are built for size, would otherwise be called from the code
// lengths' loop and the decoder instead of expanded there.

// 8 with a byte, 0 at the end of the input.
[[gnu::always_inline]] inline uint16_t NextByte(uint16_t& out) {
  int16_t before = sfx.inputLeft;
  sfx.inputLeft = static_cast<int16_t>(before - 1);
  if (before == 0 && FillInput() == 0) return 0;
  out = *sfx.inputNext++;
  return 8;
}

// Past the end of the input the byte's bits stay zero: the bits above bitCount always are.
[[gnu::always_inline]] inline void EnsureBits(uint16_t n) {
  InflateState& s = inflateState;
  while (s.bitCount < n) {
    if (NextByte(s.fetchedByte))
      s.bitBuffer |= static_cast<uint32_t>(s.fetchedByte) << s.bitCount;
    else if (s.fetchesPastEnd <= LOOKAHEAD_BYTES)
      ++s.fetchesPastEnd;
    s.bitCount += 8;
  }
}

inline void SkipBits(uint16_t n) {
  inflateState.bitBuffer >>= n;
  inflateState.bitCount -= n;
}

// One n-bit field (n up to 16).
inline uint16_t ReadBits(uint16_t n) {
  EnsureBits(n);
  uint16_t value = static_cast<uint16_t>(inflateState.bitBuffer & bitMasks[n]);
  SkipBits(n);
  return value;
}
