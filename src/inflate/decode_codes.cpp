// DecodeCodes: the Huffman-coded data of one block, literal and match by match, into the
// window. This is where the decoder spends its time.
//
// Contract. On entry the block's two tables are built, inflateState's bitBuffer and
// bitCount hold the bits left by the block header and its windowPos is the next window
// position. The decoder keeps the bit buffer, bit count, window position and input
// pointer and count in a record of its own (DecodeState) and stores them back at the
// end-of-block code (the input ones also on the way out with bad data). The fast path
// copies the record into locals that nothing else can reach, so that they live in
// registers for the whole loop; its bit buffer is 64 bits wide, the record's 32.
//
// Two paths share the state. The fast path runs while at least FAST_INPUT input bytes
// are at hand: then a symbol needs no bounds checks on the input, and the bit buffer is
// topped up with whole bytes, straight from the input, to 56 bits or more at fixed points
// (the bit budget is written out above FastSymbols). The bit buffer may then hold up to
// 63 bits; on the way out the whole bytes above 32 go back to the input, and only the
// counted bits are stored back. Each pass of its loop
// starts with room for three literals; a match that reaches the window's end passes the
// full window on in its middle. The careful path decodes one symbol at a time with the
// byte-source rules: a byte at a time, FillInput when a piece is used up, the look-ahead
// allowance at the end of the input, and window flushes in the middle of a match. Only
// the careful path meets the end of the input: it checks that every symbol it writes,
// and the end-of-block code, is made of input bits alone, before anything is written.
//
// Copies are byte-exact: a match never writes past its own end, since the bytes beyond
// are those 32 KB back that later distances may still reach. Where source and destination
// do not overlap, or lie 16 or more bytes apart, sixteen bytes move at a time. A closer
// overlap (distances 2 to 15) repeats a short pattern: it is set out once in sixteen
// bytes and then stored at steps of whole periods, so that no chunk is loaded from bytes
// that were stored an instant before (a load the processor cannot serve from its pending
// stores when it straddles two of them). Distance 1 is a fill.
#include <bit>
#include <cstring>

#include "inflate/byte_source.h"
#include "inflate/inflate.h"
#include "inflate/inflate_state.h"
#include "spine/sfx_state.h"

namespace {
// Entries of the two codes: links to sub-tables, and the most extra bits a length or
// distance has.
constexpr uint32_t OP_FIRST_LINK = 17;
constexpr uint32_t OP_LAST_LINK = 32;
constexpr uint32_t OP_MAX_EXTRA_BITS = 13;
constexpr uint32_t FAST_INPUT = 16;  // two refills of up to seven bytes, the last loading eight
// The last window position where a pass of the fast loop may start: room for three literals.
constexpr uint32_t FAST_LAST_POS = WINDOW_SIZE - 3;

// The fast path's lookups take the tables' whole top-level widths, masks the compiler knows.
constexpr uint32_t LITERAL_MASK = (uint32_t{1} << LITERAL_LOOKUP_BITS) - 1;
constexpr uint32_t DISTANCE_MASK = (uint32_t{1} << DISTANCE_LOOKUP_BITS) - 1;

// A distance table without codes (a block of literals alone): every lookup meets an
// invalid entry. Filled when first needed.
DecodeEntry noDistances[DISTANCE_MASK + 1];

inline void Copy16(uint8_t* dst, const uint8_t* src) {
  uint8_t chunk[16];
  std::memcpy(chunk, src, 16);
  std::memcpy(dst, chunk, 16);
}

inline void Copy4(uint8_t* dst, const uint8_t* src) {
  uint32_t chunk;
  std::memcpy(&chunk, src, 4);
  std::memcpy(dst, &chunk, 4);
}

// Up to 16 bytes that nothing else writes in the meantime. From 4 bytes on, four chunks of
// four at 0, min(4, n - 4), min(8, n - 4) and n - 4 cover the n bytes and nothing beyond,
// whatever n is: the lengths of short matches vary from one to the next, and a branch on
// each would be mispredicted often.
inline void ShortCopy(uint8_t* dst, const uint8_t* src, uint32_t n) {
  if (n >= 4) [[likely]] {
    uint32_t last = n - 4;
    uint32_t second = last < 4 ? last : 4;
    uint32_t third = last < 8 ? last : 8;
    Copy4(dst, src);
    Copy4(dst + second, src + second);
    Copy4(dst + third, src + third);
    Copy4(dst + last, src + last);
  } else if (n) {
    dst[0] = src[0];
    if (n > 1) dst[1] = src[1];
    if (n > 2) dst[2] = src[2];
  }
}

// Copies n (1 or more) bytes forward from src to dst with the result of a byte-by-byte
// copy, where the two do not overlap, or the source lies 16 or more bytes behind or
// ahead, or the two are the same: each chunk then reads only bytes that are final, or
// (ahead) not yet written. The last chunk ends exactly at the copy's end and may overlap
// the one before it, which it follows in time.
inline void ChunkCopy(uint8_t* dst, const uint8_t* src, uint32_t n) {
  if (n > 16) {
    while (n > 32) {
      Copy16(dst, src);
      src += 16;
      dst += 16;
      n -= 16;
    }
    Copy16(dst, src);
    Copy16(dst + n - 16, src + n - 16);
  } else {
    ShortCopy(dst, src, n);
  }
}

// Whole periods of a pattern of `gap` bytes (2 to 15) in 16: the step at which one 16-byte
// copy of the pattern follows the other.
const uint8_t patternStep[16] = {0, 16, 16, 15, 16, 15, 12, 14, 16, 9, 10, 11, 12, 13, 14, 15};

// n (16 or more) bytes that repeat the gap bytes before dst.
inline void RepeatPattern(uint8_t* dst, uint32_t gap, uint32_t n) {
  uint8_t pattern[16];
  const uint8_t* src = dst - gap;
  for (uint32_t i = 0; i < gap; ++i) pattern[i] = src[i];
  for (uint32_t i = gap; i < 16; ++i) pattern[i] = pattern[i - gap];
  uint32_t step = patternStep[gap];
  uint32_t done = 0;
  for (; n - done >= 16; done += step) std::memcpy(dst + done, pattern, 16);
  ShortCopy(dst + done, pattern, n - done);  // done is a whole number of periods
}

// Copies n bytes forward inside the window, as a byte-by-byte copy would.
inline void CopyRun(uint8_t* dst, const uint8_t* src, uint32_t n) {
  ptrdiff_t gap = dst - src;
  if (gap > 0 && gap < 16 && static_cast<uint32_t>(gap) < n) {
    if (gap == 1) {
      std::memset(dst, *src, n);
    } else if (n >= 16) {
      RepeatPattern(dst, static_cast<uint32_t>(gap), n);
    } else {
      for (uint32_t i = 0; i < n; ++i) dst[i] = src[i];
    }
  } else if (gap < 0 && gap > -16) {
    while (n--) *dst++ = *src++;  // the source just ahead: only near distance 32768
  } else {
    ChunkCopy(dst, src, n);
  }
}

// A match anywhere in the window that does not run past its end: the source may wrap
// round the end, in which case it is copied in two runs.
void CopyMatch(uint8_t* window, uint32_t pos, uint32_t distance, uint32_t length) {
  uint32_t from = (pos - distance) & (WINDOW_SIZE - 1);
  if (from < pos || WINDOW_SIZE - from >= length) {
    CopyRun(window + pos, window + from, length);
  } else {
    uint32_t run = WINDOW_SIZE - from;
    CopyRun(window + pos, window + from, run);
    CopyRun(window + pos + run, window, length - run);
  }
}

enum Step { STEP_ON, STEP_END_OF_BLOCK, STEP_BAD_DATA };

struct DecodeState {
  const DecodeEntry* literalTable;
  const DecodeEntry* distanceTable;
  uint32_t literalWidth, distanceWidth;
  uint8_t* window;
  uint32_t bits;   // bit 0 is the next bit of the stream
  uint32_t count;  // valid bits in bits
  uint32_t pos;    // next window position to write
  const uint8_t* in;
  uint32_t left;   // input bytes at in
};

inline uint64_t Load64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Whole input bytes into the bit buffer until it holds at least 56 bits: as many bytes as
// fit above the bits held (seven at most), all taken by one load of eight. The load may
// also put the low bits of the next byte above the count; they are that byte's own bits,
// which its refill ORs in again unchanged, and they are masked off when the bit buffer is
// stored back. The caller knows that eight input bytes are at hand.
#define REFILL_WHOLE_BYTES()                     \
  do {                                           \
    bits |= Load64(in) << count;                 \
    uint32_t taken = (63 - count) >> 3;          \
    in += taken;                                 \
    count |= 56;                                 \
  } while (0)

#define DROP_BITS(n) \
  do {               \
    bits >>= (n);    \
    count -= (n);    \
  } while (0)

// Symbols while the input and the window leave room for a whole one; returns STEP_ON
// when they no longer do.
//
// Bit budget: a refill leaves 56 bits or more. A whole match takes at most 48 of them: a
// literal/length code of at most 15, a length's extra bits at most 5, a distance code of
// at most 15 and its extra bits at most 13; so a match needs no refill of its own. A
// literal from the top level takes at most 15 (mostly no more than the 10 of the width),
// and two of them leave enough for the lookup of a third code, so a second and a third
// literal follow without a refill; a match after literals starts with one. Every symbol
// ends with a refill for the next one. A pass of the loop, from a literal followed
// by a match to the refill at its end, makes at most two refills; two of at most seven
// bytes each, and the eight-byte load of the last, stay within FAST_INPUT.
Step FastSymbols(DecodeState& s) {
  const DecodeEntry* const literalTable = s.literalTable;
  const DecodeEntry* const distanceTable = s.distanceTable;
  uint8_t* const window = s.window;
  uint64_t bits = s.bits;
  uint32_t count = s.count, pos = s.pos;
  const uint8_t* in = s.in;
  // A symbol starts only with FAST_INPUT bytes at hand: while in is below last.
  const uint8_t* const end = in + s.left;
  const uint8_t* const last = s.left >= FAST_INPUT ? end - FAST_INPUT + 1 : in;
  Step step = STEP_ON;

  // Each pass of the loop starts with the bit buffer refilled and the entry of its first
  // code looked up; a match looks up the next code before it copies, so that the lookup
  // and the copy overlap.
  const DecodeEntry* entry = literalTable;
  if (in < last) {
    REFILL_WHOLE_BYTES();
    entry = literalTable + (bits & LITERAL_MASK);
  }
  while (in < last) {
    // Room for three literals; a full window is passed on here or in the middle of a match.
    if (pos > FAST_LAST_POS) [[unlikely]] {
      if (pos < WINDOW_SIZE) break;  // one byte of room: a symbol on the careful path
      FlushWindow(WINDOW_SIZE);
      pos = 0;
      if (inflateState.outputRefused) {
        step = STEP_BAD_DATA;
        break;
      }
    }
    uint32_t op = entry->op;
    if (op == OP_LITERAL) {
      DROP_BITS(entry->bits);
      window[pos++] = static_cast<uint8_t>(entry->value);
      entry = literalTable + (bits & LITERAL_MASK);
      op = entry->op;
      if (op == OP_LITERAL) {
        DROP_BITS(entry->bits);
        window[pos++] = static_cast<uint8_t>(entry->value);
        entry = literalTable + (bits & LITERAL_MASK);
        op = entry->op;
        if (op == OP_LITERAL) {
          DROP_BITS(entry->bits);
          window[pos++] = static_cast<uint8_t>(entry->value);
          REFILL_WHOLE_BYTES();
          entry = literalTable + (bits & LITERAL_MASK);
          continue;
        }
      }
      REFILL_WHOLE_BYTES();  // the low bits, and so the entry, stay as they are
    }
    while (op - OP_FIRST_LINK <= OP_LAST_LINK - OP_FIRST_LINK) {
      DROP_BITS(entry->bits);
      entry = entry->Table() + (bits & bitMasks[op - 16]);
      op = entry->op;
    }
    if (op == OP_LITERAL) {
      DROP_BITS(entry->bits);
      window[pos++] = static_cast<uint8_t>(entry->value);
      REFILL_WHOLE_BYTES();
      entry = literalTable + (bits & LITERAL_MASK);
      continue;
    }
    if (op >= OP_END_OF_BLOCK) [[unlikely]] {
      DROP_BITS(entry->bits);  // of no account when the code turns out invalid
      step = op == OP_END_OF_BLOCK ? STEP_END_OF_BLOCK : STEP_BAD_DATA;
      break;
    }

    // A length and a distance each leave with their code and extra bits in one shift, so
    // that the next lookup waits for that shift alone; the extra bits come from the bits
    // as they were before it.
    uint64_t before = bits;
    DROP_BITS(entry->TotalBits());
    uint32_t length = entry->value + (static_cast<uint32_t>(before >> entry->bits) & entry->ExtraMask());
    entry = distanceTable + (bits & DISTANCE_MASK);
    op = entry->op;
    while (op - OP_FIRST_LINK <= OP_LAST_LINK - OP_FIRST_LINK) {
      DROP_BITS(entry->bits);
      entry = entry->Table() + (bits & bitMasks[op - 16]);
      op = entry->op;
    }
    if (op > OP_MAX_EXTRA_BITS) [[unlikely]] {  // a distance code that may not occur
      step = STEP_BAD_DATA;
      break;
    }
    before = bits;
    DROP_BITS(entry->TotalBits());
    uint32_t distance = entry->value + (static_cast<uint32_t>(before >> entry->bits) & entry->ExtraMask());
    REFILL_WHOLE_BYTES();
    entry = literalTable + (bits & LITERAL_MASK);

    // Mostly the window has room for the whole match and its source, which lies behind it
    // or, reached round the window's end, ahead of it, far enough not to overlap or at
    // least 16 bytes away; otherwise it repeats a short pattern, or its source runs over
    // the window's end, or the window fills in its middle.
    uint8_t* dst = window + pos;
    uint32_t from = (pos - distance) & (WINDOW_SIZE - 1);
    uint32_t apart = from < pos ? distance : from - pos;
    if ((apart >= 16 || apart >= length) && pos + length <= WINDOW_SIZE &&
        from + length <= WINDOW_SIZE) [[likely]] {
      const uint8_t* src = window + from;
      if (length <= 16 && pos <= WINDOW_SIZE - 32 && from <= WINDOW_SIZE - 16) {
        // A short match in one chunk, without a branch on its length: the chunk's bytes
        // beyond the match are put back as they were. Those it reads beyond the match
        // (where the source lies less than 16 bytes away) land beyond it too.
        uint8_t beyond[16];
        std::memcpy(beyond, dst + length, 16);
        Copy16(dst, src);
        std::memcpy(dst + length, beyond, 16);
      } else {
        ChunkCopy(dst, src, length);
      }
    } else if (pos + length <= WINDOW_SIZE) {
      CopyMatch(window, pos, distance, length);
    } else {
      uint32_t run = WINDOW_SIZE - pos;
      CopyMatch(window, pos, distance, run);
      FlushWindow(WINDOW_SIZE);
      if (inflateState.outputRefused) {
        step = STEP_BAD_DATA;
        break;
      }
      pos = 0;
      length -= run;
      CopyMatch(window, 0, distance, length);
    }
    pos += length;
  }
  // The careful path and the block readers write at pos: a full window goes on first.
  if (pos == WINDOW_SIZE && step != STEP_BAD_DATA) {
    FlushWindow(WINDOW_SIZE);
    pos = 0;
    if (inflateState.outputRefused) step = STEP_BAD_DATA;
  }
  // Bits above 32 are whole bytes taken by this call (the record came in with at most 32
  // bits): they go back to the input, which still holds them.
  while (count > 32) {
    count -= 8;
    --in;
  }
  s.bits = static_cast<uint32_t>(bits & ((uint64_t{1} << count) - 1));
  s.count = count;
  s.pos = pos;
  s.in = in;
  s.left = static_cast<uint32_t>(end - in);
  return step;
}

#undef REFILL_WHOLE_BYTES
#undef DROP_BITS

// Refills to at least n bits by the byte-source rules; false once the stream has run on
// past its input by more than the look-ahead allows. Past the end the bits are made up
// and zero, as the bit reader's are; the bits above the count, which the fast path may
// have loaded from input bytes not yet taken, are cleared for them.
bool Need(DecodeState& s, uint32_t n) {
  while (s.count < n) {
    if (s.left) {
      s.bits |= static_cast<uint32_t>(*s.in++) << s.count;
      --s.left;
    } else {
      sfx.inputNext = const_cast<uint8_t*>(s.in);
      sfx.inputLeft = 0;
      if (NextByte(inflateState.fetchedByte)) {
        s.bits |= static_cast<uint32_t>(inflateState.fetchedByte) << s.count;
        s.in = sfx.inputNext;
        s.left = static_cast<uint16_t>(sfx.inputLeft);
      } else {
        if (inflateState.fetchesPastEnd++ >= LOOKAHEAD_BYTES) return false;
        s.bits &= bitMasks[s.count];
      }
    }
    s.count += 8;
  }
  return true;
}

inline void Drop(DecodeState& s, uint32_t n) {
  s.bits >>= n;
  s.count -= n;
}

// Looks a code up level by level; null for an invalid code, or a code that is not all in
// the input (it takes bits of the look-ahead past the end).
const DecodeEntry* CarefulLookup(DecodeState& s, const DecodeEntry* table, uint32_t width) {
  if (!Need(s, width)) return nullptr;
  const DecodeEntry* entry = table + (s.bits & bitMasks[width]);
  while (entry->op > OP_LITERAL) {
    if (entry->op == OP_INVALID) return nullptr;
    Drop(s, entry->bits);
    uint32_t j = entry->op - 16u;
    if (!Need(s, j)) return nullptr;
    entry = entry->Table() + (s.bits & bitMasks[j]);
  }
  Drop(s, entry->bits);
  if (LookAheadUsed(s.count)) return nullptr;
  return entry;
}

// One symbol anywhere in the window and at any point of the input.
Step CarefulSymbol(DecodeState& s) {
  const DecodeEntry* entry = CarefulLookup(s, s.literalTable, s.literalWidth);
  if (!entry) return STEP_BAD_DATA;
  if (entry->op == OP_LITERAL) {
    s.window[s.pos++] = static_cast<uint8_t>(entry->value);
    if (s.pos == WINDOW_SIZE) {
      FlushWindow(WINDOW_SIZE);
      s.pos = 0;
      if (inflateState.outputRefused) return STEP_BAD_DATA;
    }
    return STEP_ON;
  }
  if (entry->op == OP_END_OF_BLOCK) return STEP_END_OF_BLOCK;

  uint32_t op = entry->op;
  uint32_t length = entry->value;
  if (!Need(s, op)) return STEP_BAD_DATA;
  length += s.bits & bitMasks[op];
  Drop(s, op);

  entry = CarefulLookup(s, s.distanceTable, s.distanceWidth);
  if (!entry) return STEP_BAD_DATA;
  op = entry->op;
  if (!Need(s, op)) return STEP_BAD_DATA;
  uint16_t from = static_cast<uint16_t>(s.pos - entry->value - (s.bits & bitMasks[op]));
  Drop(s, op);
  if (LookAheadUsed(s.count)) return STEP_BAD_DATA;  // extra bits beyond the input

  // In runs that end at the window's end on either side.
  while (length) {
    from &= WINDOW_SIZE - 1;
    uint32_t run = WINDOW_SIZE - (from > s.pos ? from : s.pos);
    if (run > length) run = length;
    CopyRun(s.window + s.pos, s.window + from, run);
    s.pos += run;
    from = static_cast<uint16_t>(from + run);
    length -= run;
    if (s.pos == WINDOW_SIZE) {
      FlushWindow(WINDOW_SIZE);
      s.pos = 0;
      if (inflateState.outputRefused) return STEP_BAD_DATA;
    }
  }
  return STEP_ON;
}

// Carries the fast path over the end of an input piece, where it would otherwise leave
// the last bytes of every piece to the careful path. The fewer than FAST_INPUT bytes left
// of the piece go into the seam, the next piece is fetched (the caller knows that it holds
// FAST_INPUT bytes or more), and its first bytes follow them there; the fast path runs on
// the seam until it has taken every old byte, and then goes on in the new piece at the
// same point. Where the fast path stops sooner (the end of the block, bad data, a window
// with a single byte of room), the bytes not yet taken are put back in front of the new
// piece in the input buffer, whose spare bytes beyond IO_PIECE make room for them.
uint8_t seamBytes[2 * FAST_INPUT];
static_assert(IO_BUFFER_SIZE >= IO_PIECE + FAST_INPUT - 1, "room to put bytes back");

Step StitchPieces(DecodeState& s) {
  const uint32_t old = s.left;
  std::memcpy(seamBytes, s.in, old);
  sfx.inputNext = const_cast<uint8_t*>(s.in + old);
  sfx.inputLeft = 0;
  NextByte(inflateState.fetchedByte);  // reads the next piece
  seamBytes[old] = static_cast<uint8_t>(inflateState.fetchedByte);
  std::memcpy(seamBytes + old + 1, sfx.inputNext, FAST_INPUT - 1);

  DecodeState t = s;
  t.in = seamBytes;
  t.left = old + FAST_INPUT;
  Step step = FastSymbols(t);
  s.bits = t.bits;
  s.count = t.count;
  s.pos = t.pos;
  uint32_t used = static_cast<uint32_t>(t.in - seamBytes);
  if (used > old) {
    uint32_t taken = used - old - 1;  // of the new piece, after its first byte
    s.in = sfx.inputNext + taken;
    s.left = static_cast<uint16_t>(sfx.inputLeft) - taken;
  } else {
    uint32_t back = old - used;
    uint32_t piece = static_cast<uint32_t>(static_cast<uint16_t>(sfx.inputLeft)) + 1;
    std::memmove(sfx.inputBuffer + back, sfx.inputBuffer, piece);
    std::memcpy(sfx.inputBuffer, seamBytes + used, back);
    s.in = sfx.inputBuffer;
    s.left = back + piece;
  }
  return step;
}

}  // namespace

int DecodeCodes(DecodeTable literalTable, DecodeTable distanceTable, int16_t literalWidth,
                int16_t distanceWidth) {
  // Without literal/length codes the first lookup meets an invalid code, and nothing is
  // written or taken.
  if (!literalTable) return INFLATE_BAD_DATA;
  if (!distanceTable) {
    if (noDistances[0].op != OP_INVALID)
      for (DecodeEntry& entry : noDistances) entry = {OP_INVALID, 1, 0, 0};
    distanceTable = noDistances;
    distanceWidth = DISTANCE_LOOKUP_BITS;
  }
  // The fast path takes the widths of widened tables (which every code that decodes gets).
  const bool fast = literalWidth == LITERAL_LOOKUP_BITS && distanceWidth == DISTANCE_LOOKUP_BITS;
  DecodeState s;
  s.literalTable = literalTable;
  s.literalWidth = static_cast<uint32_t>(literalWidth);
  s.distanceTable = distanceTable;
  s.distanceWidth = static_cast<uint32_t>(distanceWidth);
  s.window = sfx.decodeWindow;
  s.bits = inflateState.bitBuffer;
  s.count = inflateState.bitCount;
  s.pos = inflateState.windowPos;
  s.in = sfx.inputNext;
  s.left = static_cast<uint16_t>(sfx.inputLeft);

  Step step;
  for (;;) {
    if (fast) {
      step = FastSymbols(s);
      if (step != STEP_ON) break;
    }
    if (fast && s.left < FAST_INPUT && sfx.compressedLeft >= FAST_INPUT) {
      step = StitchPieces(s);
      if (step != STEP_ON) break;
      if (s.left >= FAST_INPUT && s.pos <= FAST_LAST_POS) continue;
    }
    step = CarefulSymbol(s);
    if (step != STEP_ON) break;
  }

  sfx.inputNext = const_cast<uint8_t*>(s.in);
  sfx.inputLeft = static_cast<int16_t>(s.left);
  if (step == STEP_BAD_DATA) return INFLATE_BAD_DATA;
  // Only the counted bits go back: the block readers OR whole bytes in above them.
  inflateState.bitBuffer = s.count < 32 ? s.bits & ((uint32_t{1} << s.count) - 1) : s.bits;
  inflateState.bitCount = static_cast<uint16_t>(s.count);
  inflateState.windowPos = static_cast<uint16_t>(s.pos);
  return INFLATE_OK;
}
