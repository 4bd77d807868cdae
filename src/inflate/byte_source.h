// The decoder's input: bytes from the current entry (2048 at a time, decrypted in place)
// or from a block in memory; and the bit reader on top of it.
#pragma once

#include <cstdint>

extern uint16_t fetchedByte;
extern uint32_t bitBuffer;
extern uint16_t bitCount;
extern const uint16_t bitMasks[17];

// How many times EnsureBits asked for a byte after the input had ended. A valid stream
// needs at most LOOKAHEAD_BYTES of such look-ahead at its end (and never uses their
// bits); one more means the stream runs on past its input, and the decoder stops with
// bad data. Inflate clears it at the start of every stream.
extern uint16_t fetchesPastEnd;
constexpr uint16_t LOOKAHEAD_BYTES = 2;
inline bool InputOverrun() { return fetchesPastEnd > LOOKAHEAD_BYTES; }

uint16_t NextByte(uint16_t& out);  // 8 with a byte, 0 at the end of the input
uint16_t FillInput();
void EnsureBits(uint16_t n);
void SkipBits(uint16_t n);
