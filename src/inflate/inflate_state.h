// The decoder's own state, the window size and the steps of a stream that the decoder's
// files share. A caller of the decoder needs inflate.h only; this header is for the
// decoder itself and for the programs that look at it from inside (its tests, its
// benchmark and its fuzz target).
//
// The decoder works with fields of the shared SfxState as well, which the program around
// it sets up: decodeWindow (the window), inputBuffer, inputNext and inputLeft (the
// `ByteSource`), compressedLeft (what is left of the entry's data), outputBuffer,
// outputNext and outputCount (the `OutputWindow`'s destination) and memoryOutput (memory
// mode). What the decoder alone keeps between its calls is InflateState, below.
#pragma once

#include <cstdint>

#include "inflate/decode_table.h"
#include "inflate/inflate.h"
#include "spine/sfx_state.h"

// The sliding window: the distances of a stream reach back at most this far. The block
// that holds it (DECODE_WINDOW_SIZE) has a few spare bytes beyond.
constexpr uint32_t WINDOW_SIZE = 32768;
static_assert(DECODE_WINDOW_SIZE >= WINDOW_SIZE);

// Look-ahead past the end of the input. A lookup takes as many bits as the widest code,
// so a valid stream may ask for up to LOOKAHEAD_BYTES bytes beyond its last one; each
// such fetch counts in fetchesPastEnd and adds eight made-up bits, all zero, at the top
// of the bit buffer. They may be looked at, never consumed: a stream that consumes any
// of them has been cut short and is bad data, whichever path of the decoder meets its
// end. The count stops one above the allowance, where the made-up bits have certainly
// been used.
constexpr uint16_t LOOKAHEAD_BYTES = 2;

// Top-level lookup widths of the literal/length and distance tables, for fixed and dynamic
// blocks alike: the tables are widened to them (BuildDecodeTable), so that the decoder's
// lookups take these many bits whatever the code lengths. The widths change only how many
// codes need a second lookup, never what a stream decodes to: 10 and 8 bits resolve nearly
// every code of machine code and other data with long codes at once, at the price of
// filling a few more entries per block (measured with bench_inflate and bench_extract).
constexpr int16_t LITERAL_LOOKUP_BITS = 10;
constexpr int16_t DISTANCE_LOOKUP_BITS = 8;

// The tables of the block being decoded, by their place in blockTables.
enum BlockTable { LITERAL_TABLE, DISTANCE_TABLE, CODE_LENGTH_TABLE, BLOCK_TABLES };

struct InflateState {
  // --- the bit reader (byte_source.h) ---------------------------------------------------
  uint32_t bitBuffer;       // bit 0 is the next bit of the stream; bits above bitCount are 0
  uint16_t bitCount;        // valid bits in bitBuffer
  uint16_t fetchedByte;     // the byte NextByte fetched last for the bit reader
  uint16_t fetchesPastEnd;  // fetches beyond the input's end, up to LOOKAHEAD_BYTES + 1

  // --- the window (output_window.cpp) ---------------------------------------------------
  uint16_t windowPos;  // next window position to write; bytes before it not yet passed on

  // --- a bounded destination in memory mode ---------------------------------------------
  uint8_t* outputLimit;    // where the destination ends, or null: no bound
  uint16_t outputRefused;  // output met outputLimit in this stream (the stream is then bad data)

  // --- the block being decoded (inflate_blocks.cpp) -------------------------------------
  // Built for one block and released when it ends. A block interrupted by an unwind (a
  // write error or an abort in FlushOutput) leaves them here: the next stream releases
  // them first.
  DecodeTable blockTables[BLOCK_TABLES];
};

extern InflateState inflateState;

// Whether bits consumed so far reach into the made-up ones, count being the bits still
// held (the made-up ones are the highest of them).
inline bool LookAheadUsed(uint32_t count) { return count < 8u * inflateState.fetchesPastEnd; }

// --- the steps of a stream: each returns INFLATE_OK, INFLATE_BAD_DATA or
// INFLATE_IMPOSSIBLE_CODE, the first that is not INFLATE_OK ending the stream ---------------

// One block header and its block; last is set to 1 for the stream's final block.
int InflateBlock(int& last);
int InflateStored();
int InflateFixed();
int InflateDynamic();
// Reads total code lengths with the code-length code (table, lookup width), the repeats
// running on from the literal/length lengths into the distance lengths: INFLATE_OK, or
// INFLATE_BAD_DATA (a code without codes, a code that no symbol uses, a repeat past the
// last length, input run out).
int ReadCodeLengths(DecodeTable table, int16_t width, uint16_t* lengths, int total);
// The Huffman-coded data of one block, up to and including its end-of-block code:
// INFLATE_OK, or INFLATE_BAD_DATA (an invalid code, a lookup in a table without codes,
// input run out, output refused).
int DecodeCodes(DecodeTable literalTable, DecodeTable distanceTable, int16_t literalWidth,
                int16_t distanceWidth);
// Passes the first n (0 to WINDOW_SIZE) bytes of the window on to outputNext, calling
// FlushOutput each time outputCount reaches IO_PIECE.
void FlushWindow(uint16_t n);
