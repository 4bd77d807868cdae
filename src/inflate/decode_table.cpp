// The decode table builder: canonical Huffman codes laid out as a multi-level table.
//
// Codes are handled bit-reversed, so that bit 0 of a code is the first bit read and a
// table is indexed directly by the low bits of the bit buffer. The top level covers the
// lookup width l; a code longer than the bits decoded so far (depth) plus l opens a
// sub-table one level deeper, sized to the codes that share its prefix: it grows from the
// current code's remaining length while the codes of the following lengths would fill
// it, up to l bits. A code of length k shorter than its table's index bits fills every
// 2^(k - depth)-th entry from its own index; at the top level, where that is most of the
// work, each code is set once and the entries are doubled from one length to the next.
// Codes that no symbol uses (the spare of an incomplete code) are laid out like real ones
// as invalid entries, so a lookup never meets an empty slot.
#include "inflate/decode_table.h"

#include <bit>
#include <cstring>

#include "spine/fatal.h"
#include "spine/sfx_state.h"

namespace {

constexpr int MAX_LENGTH = 16;
constexpr int MAX_SYMBOLS = 288;
constexpr int MAX_LEVELS = MAX_LENGTH + 1;

// The pieces of released tables, kept for the next tables that need a piece of the same
// size: the blocks of a stream, and the streams of an archive, take the same few sizes
// again and again, and a piece taken from here costs neither an allocation nor clearing
// (every entry of a piece is written while its table is built, see above). Up to
// KEPT_PER_SIZE pieces of each size up to 2^KEPT_BITS entries, so what is kept stays within
// 66 KB. A piece's header keeps its index bits in its bits field, for the release to know
// its size. A kept piece refers to the next one of its list by an aligned pointer in its
// first lookup entry, where a leak checker finds it.
constexpr int KEPT_BITS = 10;
constexpr int KEPT_PER_SIZE = 4;
DecodeEntry* keptPieces[KEPT_BITS + 1];  // first lookup entry of each list's first piece
uint8_t keptCount[KEPT_BITS + 1];

DecodeEntry* NextKept(const DecodeEntry* piece) {
  DecodeEntry* next;
  std::memcpy(&next, piece, sizeof next);
  return next;
}

void Keep(DecodeEntry* piece, int bits) {
  std::memcpy(static_cast<void*>(piece), &keptPieces[bits], sizeof(DecodeEntry*));
  keptPieces[bits] = piece;
  ++keptCount[bits];
}

// One piece of 2^bits + 1 entries (a kept one, or a new one from the heap), appended after
// last (null: the first). Returns its first lookup entry, or null when the heap has no room.
DecodeEntry* AllocatePiece(int bits, DecodeEntry* last) {
  DecodeEntry* piece = bits <= KEPT_BITS ? keptPieces[bits] : nullptr;
  if (piece) {
    keptPieces[bits] = NextKept(piece);
    --keptCount[bits];
  } else {
    auto* raw = static_cast<DecodeEntry*>(
        LocalAlloc(LMEM_ZEROINIT, ((size_t{1} << bits) + 1) * sizeof(DecodeEntry)));
    if (!raw) return nullptr;
    if (!Referable(raw)) {
      LocalFree(raw);
      return nullptr;
    }
    piece = raw + 1;
  }
  piece[-1] = DecodeEntry{};
  piece[-1].bits = static_cast<uint8_t>(bits);
  if (last) last[-1].SetTable(piece);
  return piece;
}

}  // namespace

int BuildDecodeTable(const uint16_t* lengths, uint16_t n, uint16_t s, const uint16_t* base,
                     const uint16_t* extra, DecodeTable* table, int16_t* width,
                     bool widen) {
  // Symbols per length; with the spare codes added, the count of the longest length
  // reaches 65536 when every code has 16 bits. Counted in four tallies, symbol by symbol in
  // turn, so that runs of equal lengths (most often zeros) do not wait each for the count
  // that the one before has just stored.
  int32_t tally[4][MAX_LENGTH + 1] = {};
  uint16_t v = 0;
  for (; v + 4 <= n; v += 4) {
    ++tally[0][lengths[v]];
    ++tally[1][lengths[v + 1]];
    ++tally[2][lengths[v + 2]];
    ++tally[3][lengths[v + 3]];
  }
  for (; v < n; ++v) ++tally[0][lengths[v]];
  int32_t count[MAX_LENGTH + 1];
  for (int k = 0; k <= MAX_LENGTH; ++k)
    count[k] = tally[0][k] + tally[1][k] + tally[2][k] + tally[3][k];
  if (count[0] == n) {
    *table = nullptr;
    *width = 0;
    return TABLE_COMPLETE;
  }

  int shortest = 1, longest = MAX_LENGTH;
  while (count[shortest] == 0) ++shortest;
  while (count[longest] == 0) --longest;
  int l = *width;
  if (l < shortest) l = shortest;
  int topBits = widen || l < longest ? l : longest;  // of the top level; l where it has links
  if (l > longest) l = longest;
  *width = static_cast<int16_t>(topBits);

  // Kraft test, before anything is allocated. spare ends as the number of codes of the
  // longest length that no symbol takes; they are laid out as invalid entries.
  int32_t spare = int32_t{1} << shortest;
  for (int k = shortest; k < longest; ++k) {
    spare -= count[k];
    if (spare < 0) return TABLE_OVERSUBSCRIBED;
    spare <<= 1;
  }
  spare -= count[longest];
  if (spare < 0) return TABLE_OVERSUBSCRIBED;
  count[longest] += spare;

  // Symbols sorted by length, equal lengths by symbol number: the canonical order.
  int32_t offset[MAX_LENGTH + 2];
  offset[1] = 0;
  for (int k = 1; k <= MAX_LENGTH; ++k) offset[k + 1] = offset[k] + count[k];
  // Symbols without a code go after the others, where nothing reads them: no branch on
  // each symbol's length.
  uint16_t sorted[MAX_SYMBOLS];
  uint16_t symbols = static_cast<uint16_t>(n - count[0]);  // real symbols, spare excluded
  offset[0] = symbols;
  for (v = 0; v < n; ++v) sorted[offset[lengths[v]]++] = v;

  DecodeEntry* open[MAX_LEVELS];   // the table open at each level
  int openBits[MAX_LEVELS];        // its index bits
  uint32_t prefix[MAX_LEVELS];     // the code bits below its depth when it was opened
  DecodeEntry* top = nullptr;      // first piece: the table's reference
  DecodeEntry* last = nullptr;     // newest piece of the chain
  uint32_t code = 0;               // the current code, bit-reversed
  int level = -1;
  int depth = -l;                  // code bits decoded by the levels above the current one
  uint16_t next = 0;               // next symbol of sorted to take

  for (int k = shortest; k <= longest; ++k) {
    for (int left = count[k] - 1; left >= 0; --left) {
      // Open tables until the code ends inside the current level.
      while (k > depth + l) {
        ++level;
        depth += l;
        int limit = longest - depth < l ? longest - depth : l;
        // A code more than l bits beyond this level's depth passes through it to a deeper
        // one, so the table takes l bits (its links consume l bits each); a wider one would
        // hold a single link where every entry that shares the link's l bits needs one.
        int j = k - depth < limit ? k - depth : limit;
        int32_t f = int32_t{1} << j;
        if (f > left + 1) {
          f -= left + 1;
          for (int L = k + 1; j < limit; ++L) {
            ++j;
            f <<= 1;
            if (f <= count[L]) break;
            f -= count[L];
          }
        }
        if (level == 0) j = topBits;
        DecodeEntry* piece = AllocatePiece(j, last);
        if (!piece) {
          FreeDecodeTable(top);
          ShowFatal("not enough memory");
        }
        last = piece;
        if (!top) top = piece;
        open[level] = piece;
        openBits[level] = j;
        if (level > 0) {
          prefix[level] = code & ((uint32_t{1} << depth) - 1);
          DecodeEntry& link =
              open[level - 1][(code >> (depth - l)) & ((uint32_t{1} << openBits[level - 1]) - 1)];
          link.op = static_cast<uint8_t>(16 + j);
          link.bits = static_cast<uint8_t>(l);
          link.SetTable(piece);
        } else {
          prefix[0] = 0;
        }
      }

      DecodeEntry entry{};
      entry.bits = static_cast<uint8_t>(k - depth);
      if (next >= symbols) {
        entry.op = OP_INVALID;
      } else {
        uint16_t v = sorted[next++];
        if (v < s) {
          entry.op = v < 256 ? OP_LITERAL : OP_END_OF_BLOCK;
          entry.value = v;
        } else if (uint8_t op = static_cast<uint8_t>(extra[v - s] & 0xFF); op < OP_END_OF_BLOCK) {
          entry.SetLengthOrDistance(op, base[v - s]);
        } else {
          entry.op = op;  // a symbol that may not occur
          entry.value = base[v - s];
        }
      }
      if (level == 0) {
        open[0][code] = entry;  // the top level is doubled below, length by length
      } else {
        uint32_t size = uint32_t{1} << openBits[level];
        for (uint32_t i = code >> depth; i < size; i += uint32_t{1} << (k - depth))
          open[level][i] = entry;
      }

      // Advance the k-bit code, counting from its first bit read: the highest of its k bits
      // that is 0 becomes 1 and those above it 0, without a branch on how many they are.
      // The last code, all ones, wraps to 0.
      uint32_t zeros = ~code & ((uint32_t{1} << k) - 1);
      uint32_t bit = uint32_t{1} << std::bit_width(zeros) >> 1;
      code = zeros ? (code & (bit - 1)) | bit : 0;

      // Close the levels whose prefix has been used up.
      while (level > 0 && (code & ((uint32_t{1} << depth) - 1)) != prefix[level]) {
        --level;
        depth -= l;
      }
    }
    // The top level holds every code of up to k bits in its first 2^k entries; a copy of
    // them behind themselves repeats each code of k bits or fewer for the next bit, which
    // no code of k bits can tell apart. Codes longer than the top level come after the
    // last copy and put their links into its entries.
    if (k < openBits[0])
      std::memcpy(top + (size_t{1} << k), top, (size_t{1} << k) * sizeof(DecodeEntry));
  }
  // A widened top level repeats the longest codes on up to its width.
  for (int k = longest + 1; k < topBits; ++k)
    std::memcpy(top + (size_t{1} << k), top, (size_t{1} << k) * sizeof(DecodeEntry));

  *table = top;
  return (spare != 0 && longest != 1) ? TABLE_INCOMPLETE : TABLE_COMPLETE;
}

void FreeDecodeTable(DecodeTable table) {
  while (table) {
    DecodeEntry* next = table[-1].Table();
    int bits = table[-1].bits;
    if (bits <= KEPT_BITS && keptCount[bits] < KEPT_PER_SIZE) {
      Keep(table, bits);
    } else {
      LocalFree(table - 1);
    }
    table = next;
  }
}

void FreeKeptPieces() {
  for (int bits = 0; bits <= KEPT_BITS; ++bits) {
    while (DecodeEntry* piece = keptPieces[bits]) {
      keptPieces[bits] = NextKept(piece);
      LocalFree(piece - 1);
    }
    keptCount[bits] = 0;
  }
}
