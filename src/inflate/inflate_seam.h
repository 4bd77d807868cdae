// What a program that runs the decoder supplies: where the entry's compressed data comes
// from and where each full output buffer goes. The decoder's library defines neither; in
// the stub the extraction pass does (extract/), and a program that drives the decoder on
// its own (the decoder's tests, its benchmark, its fuzz target) defines both instead.
#pragma once

#include <cstdint>

// Reads the next count bytes (1 to IO_PIECE) of the current entry's compressed data into
// data: the number read, which a sound archive makes count, or -1 on failure. The byte
// source calls it in file mode only, never beyond compressedLeft; whatever else comes
// back ends the pass through ShowReadError.
int16_t ReadEntryData(void* data, uint16_t count);

// Takes the outputCount bytes at outputBuffer: in file mode it counts, checksums and
// writes them and sets outputNext back to outputBuffer; in memory mode, where the output
// runs on at outputNext, it only sets outputCount to 0. Called each time outputCount
// reaches IO_PIECE; it must leave outputCount at 0.
void FlushOutput();
