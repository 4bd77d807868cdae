// The DEFLATE decoder: one raw stream through the 32 KB window, to the output buffer
// (file mode) or into memory (memory mode). Results: 0 ok, 1 bad data, 2 impossible code.
#pragma once

#include <cstdint>

#include "inflate/decode_table.h"

int Inflate();
int InflateBlock(int& last);
int InflateStored();
int InflateFixed();
int InflateDynamic();
// Reads total code lengths with the code-length code (table, lookup width), the repeats
// running on from the literal/length lengths into the distance lengths: 0, or 1 for bad
// data (a code without codes, a code that no symbol uses, a repeat past the last length,
// input run out).
int ReadCodeLengths(DecodeTable table, int16_t width, uint16_t* lengths, int total);
// The Huffman-coded data of one block, up to and including its end-of-block code: 0 done,
// 1 bad data (an invalid code, a lookup in a table without codes, input run out, output
// refused).
int DecodeCodes(DecodeTable literalTable, DecodeTable distanceTable, int16_t literalWidth,
                int16_t distanceWidth);
// Passes the first n (0 to 32768) bytes of the window on to outputNext, calling
// FlushOutput each time outputCount reaches 2048.
void FlushWindow(uint16_t n);

// The decoder's own output state: the next window position to write, and whether the
// bounded memory destination (sfx.outputLimit) has refused output in this stream.
extern uint16_t windowPos;
extern uint16_t outputRefused;

// Memory mode in one call: inflates length bytes at input into dest, refusing to write
// beyond destSize bytes (result 1 then). The archive is never read, even when the stream
// runs past its end. Returns Inflate's result; the bytes written end at sfx.outputNext.
int InflateToMemory(const uint8_t* input, uint16_t length, uint8_t* dest, uint32_t destSize);

// Supplied by the output side of the program (the extraction pass): counts, checksums
// and writes the outputCount bytes at outputBuffer, then empties it. In memory mode it
// only sets outputCount to 0.
void FlushOutput();
