// The decoder's input: bytes from the current entry (2048 at a time, decrypted in place)
// or from a block in memory; and the bit reader on top of it.
#pragma once

#include <cstdint>

#include "spine/sfx_state.h"

extern uint16_t fetchedByte;
extern uint32_t bitBuffer;
extern uint16_t bitCount;
extern const uint16_t bitMasks[17];

// Look-ahead past the end of the input. A lookup takes as many bits as the widest code,
// so a valid stream may ask for up to LOOKAHEAD_BYTES bytes beyond its last one; each
// such fetch counts here and adds eight made-up bits, all zero, at the top of the bit
// buffer. They may be looked at, never consumed: a stream that consumes any of them has
// been cut short and is bad data, whichever path of the decoder meets its end. Inflate
// clears the count at the start of every stream; it stops one above the allowance, where
// the made-up bits have certainly been used.
extern uint16_t fetchesPastEnd;
constexpr uint16_t LOOKAHEAD_BYTES = 2;
// Whether bits consumed so far reach into the made-up ones, count being the bits still
// held (the made-up ones are the highest of them).
inline bool LookAheadUsed(uint32_t count) { return count < 8u * fetchesPastEnd; }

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
  while (bitCount < n) {
    if (NextByte(fetchedByte))
      bitBuffer |= static_cast<uint32_t>(fetchedByte) << bitCount;
    else if (fetchesPastEnd <= LOOKAHEAD_BYTES)
      ++fetchesPastEnd;
    bitCount += 8;
  }
}

inline void SkipBits(uint16_t n) {
  bitBuffer >>= n;
  bitCount -= n;
}

// One n-bit field (n up to 16).
inline uint16_t ReadBits(uint16_t n) {
  EnsureBits(n);
  uint16_t value = static_cast<uint16_t>(bitBuffer & bitMasks[n]);
  SkipBits(n);
  return value;
}
