// The stream and its blocks: block headers, the code lengths of dynamic blocks and the
// code tables of fixed and dynamic blocks, which DecodeCodes then uses for the block's
// data (stored blocks are in stored_block.cpp). Fixed and dynamic blocks differ only in
// where their code lengths come from and share everything after that.
//
// Every field is read through the bit reader, least significant bit first. Once the input
// has ended, the bit reader allows the look-ahead a valid stream needs at its end, but a
// field that takes any of its made-up bits makes the stream bad data: it was cut short.
// That also bounds the work a damaged stream can cause. The tables of the block being
// decoded are kept in inflateState.blockTables, so that a block interrupted by an unwind
// leaves nothing behind.
#include <bit>
#include <cstring>

#include "inflate/byte_source.h"
#include "inflate/inflate.h"
#include "inflate/inflate_state.h"

InflateState inflateState;

namespace {

// RFC 1951, section 3.2.7: the order of the code-length code's lengths.
const uint8_t codeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                     11, 4, 12, 3, 13, 2, 14, 1, 15};

// Literal/length symbols 257 to 287 (section 3.2.5); 286 and 287 may not occur.
const uint16_t lengthBase[31] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27, 31,
                                 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
const uint16_t lengthExtraBits[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,  2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};

// Distance symbols 0 to 29.
const uint16_t distanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                   33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint16_t distanceExtraBits[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The code-length code's lookup width (those of the two codes are in inflate_state.h).
constexpr int16_t CODE_LENGTH_LOOKUP_BITS = 7;

constexpr int MAX_LITERAL_CODES = 286;
constexpr int MAX_DISTANCE_CODES = 30;

// The repeat codes 16, 17 and 18 of the code lengths: the count's extra bits and its
// smallest value.
const uint8_t repeatBits[3] = {2, 3, 7};
const uint8_t repeatBase[3] = {3, 3, 11};

void ReleaseTable(int which) {
  FreeDecodeTable(inflateState.blockTables[which]);
  inflateState.blockTables[which] = nullptr;
}

void ReleaseBlockTables() {
  for (int which = 0; which < BLOCK_TABLES; ++which) ReleaseTable(which);
}

// What a code that cannot be used makes of the stream: an incomplete one is bad data,
// an over-subscribed one an impossible code.
int UnusableCode(int built) {
  return built == TABLE_INCOMPLETE ? INFLATE_BAD_DATA : INFLATE_IMPOSSIBLE_CODE;
}

// Builds the literal/length table from the first nl lengths and the distance table from
// the nd after them, both widened to their lookup widths, decodes the block's data with
// the two and releases them. Both codes must be complete, except that incompleteDistance
// accepts an incomplete distance code (the fixed code, whose codes 30 and 31 are invalid).
// Both tables are released whatever the outcome.
int DecodeWithCodes(const uint16_t* lengths, int nl, int nd, bool incompleteDistance) {
  DecodeTable* tables = inflateState.blockTables;
  int16_t literalWidth = LITERAL_LOOKUP_BITS, distanceWidth = DISTANCE_LOOKUP_BITS;
  int built = BuildDecodeTable(lengths, static_cast<uint16_t>(nl), 257, lengthBase,
                               lengthExtraBits, &tables[LITERAL_TABLE], &literalWidth, true);
  if (built == TABLE_COMPLETE) {
    built = BuildDecodeTable(lengths + nl, static_cast<uint16_t>(nd), 0, distanceBase,
                             distanceExtraBits, &tables[DISTANCE_TABLE], &distanceWidth, true);
    if (built == TABLE_INCOMPLETE && incompleteDistance) built = TABLE_COMPLETE;
  }
  int result = built == TABLE_COMPLETE
                   ? DecodeCodes(tables[LITERAL_TABLE], tables[DISTANCE_TABLE], literalWidth,
                                 distanceWidth)
                   : UnusableCode(built);
  ReleaseTable(LITERAL_TABLE);
  ReleaseTable(DISTANCE_TABLE);
  return result;
}

}  // namespace

int Inflate() {
  InflateState& s = inflateState;
  ReleaseBlockTables();  // left behind by a stream that was unwound
  s.bitBuffer = 0;
  s.bitCount = 0;
  s.windowPos = 0;
  s.fetchesPastEnd = 0;
  s.outputRefused = 0;
  int last = 0;
  do {
    int result = InflateBlock(last);
    if (result != INFLATE_OK) return result;
  } while (!last);
  FlushWindow(s.windowPos);
  return s.outputRefused ? INFLATE_BAD_DATA : INFLATE_OK;
}

int InflateBlock(int& last) {
  last = ReadBits(1);
  uint16_t type = ReadBits(2);
  if (LookAheadUsed(inflateState.bitCount)) return INFLATE_BAD_DATA;
  switch (type) {
    case 0: return InflateStored();
    case 1: return InflateFixed();
    case 2: return InflateDynamic();
    default: return INFLATE_IMPOSSIBLE_CODE;  // block type 3
  }
}

int InflateFixed() {
  // Literal/length symbols 0 to 287, then distance symbols 0 to 29.
  uint16_t lengths[288 + 30];
  int i = 0;
  for (; i < 144; ++i) lengths[i] = 8;
  for (; i < 256; ++i) lengths[i] = 9;
  for (; i < 280; ++i) lengths[i] = 7;
  for (; i < 288; ++i) lengths[i] = 8;
  for (; i < 288 + 30; ++i) lengths[i] = 5;
  return DecodeWithCodes(lengths, 288, 30, true);
}

int InflateDynamic() {
  int nl = 257 + ReadBits(5);
  int nd = 1 + ReadBits(5);
  int nb = 4 + ReadBits(4);
  if (LookAheadUsed(inflateState.bitCount) || nl > MAX_LITERAL_CODES || nd > MAX_DISTANCE_CODES)
    return INFLATE_BAD_DATA;

  uint16_t lengths[MAX_LITERAL_CODES + MAX_DISTANCE_CODES];
  for (int j = 0; j < 19; ++j) lengths[codeLengthOrder[j]] = j < nb ? ReadBits(3) : 0;
  if (LookAheadUsed(inflateState.bitCount)) return INFLATE_BAD_DATA;

  DecodeTable& codeLengthTable = inflateState.blockTables[CODE_LENGTH_TABLE];
  int16_t width = CODE_LENGTH_LOOKUP_BITS;
  int built = BuildDecodeTable(lengths, 19, 19, nullptr, nullptr, &codeLengthTable, &width);
  int result = built == TABLE_COMPLETE
                   ? ReadCodeLengths(codeLengthTable, width, lengths, nl + nd)
                   : UnusableCode(built);
  ReleaseTable(CODE_LENGTH_TABLE);
  if (result != INFLATE_OK) return result;
  return DecodeWithCodes(lengths, nl, nd, false);
}

// The lengths are read with a bit buffer of 64 bits in locals. A symbol takes at most 14
// bits (a code of at most 7 and at most 7 extra bits); when fewer are held, the buffer is
// topped up to 56 bits or more with one load of eight bytes while the input piece holds
// them, and otherwise byte by byte by the bit reader's rules (the next piece, the made-up
// zero bytes past the end of the input, which a symbol may look at but not consume). On
// the way out the whole bytes above 32 bits, all from the last load, go back to the input.
int ReadCodeLengths(DecodeTable table, int16_t width, uint16_t* lengths, int total) {
  if (!table) return INFLATE_BAD_DATA;  // a code without codes: nothing can be looked up
  InflateState& s = inflateState;
  const uint32_t mask = bitMasks[width];
  uint64_t bits = s.bitBuffer;
  uint32_t count = s.bitCount;
  // The input and the made-up bits in locals as well: the lengths written would otherwise
  // make the compiler read them again after each.
  const uint8_t* in = sfx.inputNext;
  uint32_t left = static_cast<uint16_t>(sfx.inputLeft);
  uint32_t madeUp = 8u * s.fetchesPastEnd;
  uint16_t previous = 0;
  int i = 0;
  int result = INFLATE_OK;
  while (i < total) {
    if (count < 14) {
      if (left >= 8) {
        uint64_t word;
        std::memcpy(&word, in, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        bits |= word << count;
        uint32_t taken = (63 - count) >> 3;
        in += taken;
        left -= taken;
        count |= 56;
      } else {
        sfx.inputNext = const_cast<uint8_t*>(in);
        sfx.inputLeft = static_cast<int16_t>(left);
        do {
          uint16_t byte;
          if (NextByte(byte))
            bits |= static_cast<uint64_t>(byte) << count;
          else if (s.fetchesPastEnd <= LOOKAHEAD_BYTES)
            ++s.fetchesPastEnd;
          count += 8;
        } while (count < 14);
        in = sfx.inputNext;
        left = static_cast<uint16_t>(sfx.inputLeft);
        madeUp = 8u * s.fetchesPastEnd;
      }
    }
    const DecodeEntry& entry = table[bits & mask];
    if (entry.op != OP_LITERAL) {  // a code that no symbol uses
      result = INFLATE_BAD_DATA;
      break;
    }
    bits >>= entry.bits;
    count -= entry.bits;
    uint16_t symbol = entry.value;
    if (symbol < 16) {
      lengths[i++] = previous = symbol;
      if (count < madeUp) {
        result = INFLATE_BAD_DATA;
        break;
      }
      continue;
    }
    // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, 18 11 to 138.
    uint32_t extra = repeatBits[symbol - 16];
    int repeat = repeatBase[symbol - 16] + static_cast<int>(bits & bitMasks[extra]);
    bits >>= extra;
    count -= extra;
    uint16_t length = symbol == 16 ? previous : 0;
    previous = length;
    if (count < madeUp || i + repeat > total) {
      result = INFLATE_BAD_DATA;
      break;
    }
    while (repeat--) lengths[i++] = length;
  }
  while (count > 32) {
    count -= 8;
    --in;
    ++left;
  }
  sfx.inputNext = const_cast<uint8_t*>(in);
  sfx.inputLeft = static_cast<int16_t>(left);
  s.bitBuffer = static_cast<uint32_t>(bits & ((uint64_t{1} << count) - 1));
  s.bitCount = static_cast<uint16_t>(count);
  return result;
}
