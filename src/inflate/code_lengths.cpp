// The code lengths of a dynamic block, read with its code-length code. The loop runs for
// every length of the block's two codes (up to 316), so it keeps the decoder's speed;
// the rest of a dynamic block's header (inflate_blocks.cpp) is built for size.
#include "inflate/byte_source.h"
#include "inflate/inflate.h"

namespace {
// The repeat codes 16, 17 and 18: the count's extra bits and its smallest value.
const uint8_t repeatBits[3] = {2, 3, 7};
const uint8_t repeatBase[3] = {3, 3, 11};
}  // namespace

int ReadCodeLengths(DecodeTable table, int16_t width, uint16_t* lengths, int total) {
  if (!table) return 1;  // a code without codes: nothing can be looked up
  uint16_t previous = 0;
  int i = 0;
  while (i < total) {
    EnsureBits(static_cast<uint16_t>(width));
    const DecodeEntry& entry = table[bitBuffer & bitMasks[width]];
    if (entry.op != OP_LITERAL) return 1;  // a code that no symbol uses
    SkipBits(entry.bits);
    uint16_t symbol = entry.value;
    if (symbol < 16) {
      lengths[i++] = previous = symbol;
      if (LookAheadUsed(bitCount)) return 1;
      continue;
    }
    // 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros, 18 11 to 138.
    int repeat = repeatBase[symbol - 16] + ReadBits(repeatBits[symbol - 16]);
    uint16_t length = symbol == 16 ? previous : 0;
    previous = length;
    if (LookAheadUsed(bitCount) || i + repeat > total) return 1;
    while (repeat--) lengths[i++] = length;
  }
  return 0;
}
