// The decoder's input: bytes from the current entry (2048 at a time, decrypted in place)
// or from a block in memory; and the bit reader on top of it.
#pragma once

#include <cstdint>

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

uint16_t NextByte(uint16_t& out);  // 8 with a byte, 0 at the end of the input
uint16_t FillInput();
void EnsureBits(uint16_t n);
void SkipBits(uint16_t n);
