// Multi-level Huffman decode tables built from code lengths.
//
// A table is a chain of pieces, each one block of 2^j + 1 entries: a header entry whose
// `table` field refers to the next piece of the chain (null for the last) and whose `bits`
// is j, then the 2^j lookup entries. A piece is referred to by its first lookup entry; the
// top-level piece comes first in the chain and its reference is the table's.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// op of an entry:
//   0-13   a length or distance: value is the base, op the number of extra bits (and
//          valueHigh as below)
//   15     end of block (literal/length symbol 256)
//   16     a literal byte, or a symbol of the code-length code: value is the symbol
//   17-32  a link: table is a sub-table indexed by op - 16 further bits
//   99     a code that may not occur, or that the lengths leave unassigned
constexpr uint8_t OP_END_OF_BLOCK = 15;
constexpr uint8_t OP_LITERAL = 16;
constexpr uint8_t OP_INVALID = 99;

// Eight bytes, so that a lookup scales its index in the addressing itself. A link's
// reference (and, in a piece's header, the next piece's) needs more than the 16 bits of
// value: value holds its low 16 bits and valueHigh the 32 above them, 48 bits in all,
// which every user-space address of the systems we build for fits in. A length or a
// distance has no use for valueHigh otherwise and keeps there what lets a decoder take
// its code and extra bits with one shift: the two counts added (TotalBits) and the mask
// of the extra bits (ExtraMask). Every other entry has valueHigh 0.
struct DecodeEntry {
  uint8_t op;
  uint8_t bits;     // input bits this entry consumes at its level
  uint16_t value;
  uint32_t valueHigh;

  uint32_t TotalBits() const { return valueHigh & 0xFF; }
  uint32_t ExtraMask() const { return valueHigh >> 16; }
  void SetLengthOrDistance(uint8_t extraBits, uint16_t base) {
    op = extraBits;
    value = base;
    valueHigh = static_cast<uint32_t>(bits + extraBits) | ((uint32_t{1} << extraBits) - 1) << 16;
  }

  DecodeEntry* Table() const {
    if constexpr (std::endian::native == std::endian::little) {
      uint64_t word;
      std::memcpy(&word, this, sizeof word);
      return reinterpret_cast<DecodeEntry*>(static_cast<uintptr_t>(word >> 16));
    } else {
      return reinterpret_cast<DecodeEntry*>(static_cast<uintptr_t>(valueHigh) << 16 | value);
    }
  }
  void SetTable(const DecodeEntry* table) {
    uint64_t reference = reinterpret_cast<uintptr_t>(table);
    value = static_cast<uint16_t>(reference);
    valueHigh = static_cast<uint32_t>(reference >> 16);
  }
};
static_assert(sizeof(DecodeEntry) == 8);
// Whether a piece at this address can be referred to by an entry.
inline bool Referable(const DecodeEntry* piece) {
  return (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(piece)) >> 48) == 0;
}
using DecodeTable = DecodeEntry*;

// Builds the table for the n code lengths (0 to 16; 0 means no code) of symbols 0 to
// n - 1. Symbols below s are simple (op 16, or 15 for symbol 256); symbol v >= s takes op
// from the low byte of extra[v - s] and value from base[v - s]. width is the top-level
// lookup width wanted, and on return the one used (raised to the shortest length, lowered
// to the longest; with widen, the top level keeps the wanted width all the same, each code
// shorter than it repeated, so that a lookup can take the same number of bits whatever the
// lengths). Returns one of the results below. A piece that cannot be allocated ends the
// operation through ShowFatal.
int BuildDecodeTable(const uint16_t* lengths, uint16_t n, uint16_t s, const uint16_t* base,
                     const uint16_t* extra, DecodeTable* table, int16_t* width,
                     bool widen = false);

// The results of BuildDecodeTable.
// A complete code, a lone code of length 1, or no codes at all (then table is null and
// width 0).
constexpr int TABLE_COMPLETE = 0;
// An incomplete code: built all the same (its spare codes invalid) and owned by the caller.
constexpr int TABLE_INCOMPLETE = 1;
// An over-subscribed code: nothing allocated and table untouched.
constexpr int TABLE_OVERSUBSCRIBED = 2;

// Releases every piece of the chain; a null table does nothing. The smaller pieces are
// kept for the tables built next (FreeKeptPieces gives them back to the heap).
void FreeDecodeTable(DecodeTable table);
void FreeKeptPieces();
