// The DEFLATE decoder: one raw stream through the window to the output buffer (file mode,
// an archive entry) or into memory (memory mode, the program's own compressed data). What
// the caller supplies is in inflate_seam.h; the decoder's own state in inflate_state.h.
#pragma once

#include <cstdint>

#include "inflate/inflate_seam.h"

// The results of the decoder and of each of its steps.
constexpr int INFLATE_OK = 0;
constexpr int INFLATE_BAD_DATA = 1;  // the stream is damaged or cut short, or output was refused
// A code that no stream may hold: an over-subscribed code or block type 3.
constexpr int INFLATE_IMPOSSIBLE_CODE = 2;

// File mode: the `ByteSource` set up for the entry, outputCount at 0 and outputNext at
// outputBuffer. The bytes still in the output buffer afterwards are the caller's to take.
int Inflate();

// Memory mode in one call: inflates length bytes at input into dest, refusing to write
// beyond destSize bytes (INFLATE_BAD_DATA then). The archive is never read, even when the
// stream runs past its end. Returns Inflate's result; the bytes written end at
// sfx.outputNext.
int InflateToMemory(const uint8_t* input, uint16_t length, uint8_t* dest, uint32_t destSize);
