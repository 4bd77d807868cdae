// The decoder's input: bytes from the current entry (2048 at a time, decrypted in place)
// or from a block in memory; and the bit reader on top of it.
#pragma once

#include <cstdint>

extern uint16_t fetchedByte;
extern uint32_t bitBuffer;
extern uint16_t bitCount;
extern const uint16_t bitMasks[17];

uint16_t NextByte(uint16_t& out);  // 8 with a byte, 0 at the end of the input
uint16_t FillInput();
void EnsureBits(uint16_t n);
void SkipBits(uint16_t n);
