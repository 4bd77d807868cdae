// The DEFLATE decoder: one raw stream through the 32 KB window, to the output buffer
// (file mode) or into memory (memory mode). Results: 0 ok, 1 bad data, 2 impossible code.
#pragma once

#include <cstdint>

int Inflate();
int InflateBlock(int& last);
int InflateStored();
int InflateFixed();
int InflateDynamic();
void FlushWindow(uint16_t n);

// Memory mode in one call: inflates length bytes at input into dest, refusing to write
// beyond destSize bytes. Returns Inflate's result.
int InflateToMemory(const uint8_t* input, uint16_t length, uint8_t* dest, uint32_t destSize);

// Supplied by the output side of the program (the extraction pass): counts, checksums
// and writes the outputCount bytes at outputBuffer, then empties it. In memory mode it
// only sets outputCount to 0.
void FlushOutput();
