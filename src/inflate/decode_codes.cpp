// DecodeCodes: the Huffman-coded data of one block, literal and match by match, into the
// window. This is where the decoder spends its time.
//
// Contract. On entry the block's two tables are built, bitBuffer/bitCount hold the bits
// left by the block header and windowPos is the next window position. The loop keeps the
// bit buffer, bit count, window position and input pointer and count in locals and stores
// them back at the end-of-block code (the input ones also on the way out with bad data).
//
// Two paths share the state. The fast path runs while at least FAST_INPUT input bytes
// are at hand and the window has room for the longest match without reaching its end:
// then a symbol needs no bounds checks, and the bit buffer is refilled two bytes at a
// time, straight from the input, whenever it holds fewer than 16 bits (it then holds up
// to 31, and every code, with its extra bits, fits in what one refill brings). The
// careful path decodes one symbol at a time with the byte-source rules: a byte at a time,
// FillInput when a piece is used up, the look-ahead allowance at the end of the input,
// and window flushes in the middle of a match.
//
// Copies are byte-exact: a match never writes past its own end, since the bytes beyond
// are those 32 KB back that later distances may still reach. Where source and destination
// are 8 or more bytes apart, or the source lies ahead, eight bytes move at a time; closer
// overlaps (distances 1 to 7) repeat the bytes they produce one at a time.
#include <cstring>

#include "inflate/byte_source.h"
#include "inflate/inflate.h"
#include "startup/sfx_state.h"

namespace {

constexpr uint32_t WINDOW_SIZE = 32768;
constexpr uint32_t MAX_MATCH = 258;
constexpr uint32_t FAST_INPUT = 8;  // four refills of two bytes: one whole symbol
constexpr uint32_t FAST_WINDOW_END = WINDOW_SIZE - MAX_MATCH;

// A table without codes: every lookup meets an invalid entry.
DecodeEntry noCodes[2] = {{OP_INVALID, 1, {0}}, {OP_INVALID, 1, {0}}};

// Copies n bytes forward from src to dst inside the window, as a byte-by-byte copy would.
inline void CopyRun(uint8_t* dst, const uint8_t* src, uint32_t n) {
  ptrdiff_t gap = dst - src;
  if (gap > 0 && gap < 8) {
    if (gap == 1) {
      std::memset(dst, *src, n);
    } else {
      while (n--) *dst++ = *src++;
    }
    return;
  }
  while (n >= 8) {
    uint64_t chunk;
    std::memcpy(&chunk, src, 8);
    std::memcpy(dst, &chunk, 8);
    src += 8;
    dst += 8;
    n -= 8;
  }
  if (n >= 4) {
    uint32_t chunk;
    std::memcpy(&chunk, src, 4);
    std::memcpy(dst, &chunk, 4);
    src += 4;
    dst += 4;
    n -= 4;
  }
  while (n--) *dst++ = *src++;
}

}  // namespace

int DecodeCodes(DecodeTable literalTable, DecodeTable distanceTable, int16_t literalWidth,
                int16_t distanceWidth) {
  if (!literalTable) {
    literalTable = noCodes;
    literalWidth = 1;
  }
  if (!distanceTable) {
    distanceTable = noCodes;
    distanceWidth = 1;
  }
  const uint32_t literalMask = bitMasks[literalWidth];
  const uint32_t distanceMask = bitMasks[distanceWidth];
  uint8_t* const window = sfx.decodeWindow;

  uint32_t bits = bitBuffer;   // bit 0 is the next bit of the stream
  uint32_t count = bitCount;   // valid bits in bits
  uint32_t pos = windowPos;    // next window position to write
  const uint8_t* in = sfx.inputNext;
  uint32_t left = static_cast<uint16_t>(sfx.inputLeft);  // bytes at in

  // Careful refill to at least n bits; false once the stream has run on past its input.
  auto need = [&](uint32_t n) -> bool {
    while (count < n) {
      if (left) {
        bits |= static_cast<uint32_t>(*in++) << count;
        --left;
      } else {
        sfx.inputNext = const_cast<uint8_t*>(in);
        sfx.inputLeft = 0;
        if (NextByte(fetchedByte) == 0 && fetchesPastEnd++ >= LOOKAHEAD_BYTES) return false;
        bits |= static_cast<uint32_t>(fetchedByte) << count;
        in = sfx.inputNext;
        left = static_cast<uint16_t>(sfx.inputLeft);
      }
      count += 8;
    }
    return true;
  };
  auto badData = [&]() {
    sfx.inputNext = const_cast<uint8_t*>(in);
    sfx.inputLeft = static_cast<int16_t>(left);
    return 1;
  };

  for (;;) {
    // ---- fast path ----------------------------------------------------------------------
    while (left >= FAST_INPUT && pos < FAST_WINDOW_END) {
      if (count < 16) {
        bits |= (static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8) << count;
        in += 2;
        left -= 2;
        count += 16;
      }
      const DecodeEntry* entry = literalTable + (bits & literalMask);
      uint32_t op = entry->op;
      while (op > OP_LITERAL) {
        if (op == OP_INVALID) return badData();
        bits >>= entry->bits;
        count -= entry->bits;
        entry = entry->table + (bits & bitMasks[op - 16]);
        op = entry->op;
      }
      bits >>= entry->bits;
      count -= entry->bits;
      if (op == OP_LITERAL) {
        window[pos++] = static_cast<uint8_t>(entry->value);
        continue;
      }
      if (op == OP_END_OF_BLOCK) goto endOfBlock;

      uint32_t length = entry->value;
      if (op) {
        if (count < op) {
          bits |= (static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8) << count;
          in += 2;
          left -= 2;
          count += 16;
        }
        length += bits & bitMasks[op];
        bits >>= op;
        count -= op;
      }
      if (count < 15) {
        bits |= (static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8) << count;
        in += 2;
        left -= 2;
        count += 16;
      }
      entry = distanceTable + (bits & distanceMask);
      op = entry->op;
      while (op > OP_LITERAL) {
        if (op == OP_INVALID) return badData();
        bits >>= entry->bits;
        count -= entry->bits;
        entry = entry->table + (bits & bitMasks[op - 16]);
        op = entry->op;
      }
      bits >>= entry->bits;
      count -= entry->bits;
      uint32_t distance = entry->value;
      if (op) {
        if (count < op) {
          bits |= (static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8) << count;
          in += 2;
          left -= 2;
          count += 16;
        }
        distance += bits & bitMasks[op];
        bits >>= op;
        count -= op;
      }

      // The window has room for the whole match; the source may wrap round its end.
      uint32_t from = (pos - distance) & (WINDOW_SIZE - 1);
      if (from < pos || WINDOW_SIZE - from >= length) {
        CopyRun(window + pos, window + from, length);
      } else {
        uint32_t run = WINDOW_SIZE - from;
        CopyRun(window + pos, window + from, run);
        CopyRun(window + pos + run, window, length - run);
      }
      pos += length;
    }

    // ---- careful path: one symbol ------------------------------------------------------
    if (!need(static_cast<uint32_t>(literalWidth))) return badData();
    const DecodeEntry* entry = literalTable + (bits & literalMask);
    uint32_t op = entry->op;
    while (op > OP_LITERAL) {
      if (op == OP_INVALID) return badData();
      bits >>= entry->bits;
      count -= entry->bits;
      if (!need(op - 16)) return badData();
      entry = entry->table + (bits & bitMasks[op - 16]);
      op = entry->op;
    }
    bits >>= entry->bits;
    count -= entry->bits;
    if (op == OP_LITERAL) {
      window[pos++] = static_cast<uint8_t>(entry->value);
      if (pos == WINDOW_SIZE) {
        FlushWindow(WINDOW_SIZE);
        pos = 0;
        if (outputRefused) return badData();
      }
      continue;
    }
    if (op == OP_END_OF_BLOCK) goto endOfBlock;

    uint32_t length = entry->value;
    if (!need(op)) return badData();
    length += bits & bitMasks[op];
    bits >>= op;
    count -= op;

    if (!need(static_cast<uint32_t>(distanceWidth))) return badData();
    entry = distanceTable + (bits & distanceMask);
    op = entry->op;
    while (op > OP_LITERAL) {
      if (op == OP_INVALID) return badData();
      bits >>= entry->bits;
      count -= entry->bits;
      if (!need(op - 16)) return badData();
      entry = entry->table + (bits & bitMasks[op - 16]);
      op = entry->op;
    }
    bits >>= entry->bits;
    count -= entry->bits;
    if (!need(op)) return badData();
    uint16_t from = static_cast<uint16_t>(pos - entry->value - (bits & bitMasks[op]));
    bits >>= op;
    count -= op;

    // In runs that end at the window's end on either side.
    while (length) {
      from &= WINDOW_SIZE - 1;
      uint32_t run = WINDOW_SIZE - (from > pos ? from : pos);
      if (run > length) run = length;
      CopyRun(window + pos, window + from, run);
      pos += run;
      from = static_cast<uint16_t>(from + run);
      length -= run;
      if (pos == WINDOW_SIZE) {
        FlushWindow(WINDOW_SIZE);
        pos = 0;
        if (outputRefused) return badData();
      }
    }
  }

endOfBlock:
  bitBuffer = bits;
  bitCount = static_cast<uint16_t>(count);
  windowPos = static_cast<uint16_t>(pos);
  sfx.inputNext = const_cast<uint8_t*>(in);
  sfx.inputLeft = static_cast<int16_t>(left);
  return 0;
}
