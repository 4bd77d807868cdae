// The decode table builder: results, widths and pieces for the codes the decoder builds,
// and, for random codes of every shape, that each symbol's canonical code decodes to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "inflate/decode_table.h"
#include "inflate/inflate_harness.h"
#include "support/bit_writer.h"
#include "spine/sfx_state.h"
#include "support/scoped_seam.h"

namespace {

struct Found {
  int op = -1;
  int value = -1;
  int bits = 0;     // input bits consumed
  int lookups = 0;  // levels visited
};

// Looks up the bits (bit 0 first) as the decoder does.
Found Lookup(DecodeTable table, int width, uint32_t bits) {
  Found found;
  const DecodeEntry* entry = &table[bits & ((1u << width) - 1)];
  ++found.lookups;
  while (entry->op > OP_LITERAL && entry->op != OP_INVALID) {
    found.bits += entry->bits;
    bits >>= entry->bits;
    entry = &entry->Table()[bits & ((1u << (entry->op - 16)) - 1)];
    ++found.lookups;
  }
  found.op = entry->op;
  found.value = entry->op == OP_INVALID ? -1 : entry->value;
  found.bits += entry->bits;
  return found;
}

// A code as it arrives: its first (most significant) bit in bit 0.
uint32_t Reversed(uint32_t code, int length) {
  uint32_t out = 0;
  for (int i = 0; i < length; ++i) out |= ((code >> (length - 1 - i)) & 1) << i;
  return out;
}

int Pieces(DecodeTable table) {
  int n = 0;
  for (DecodeTable piece = table; piece; piece = piece[-1].Table()) ++n;
  return n;
}

struct Built {
  int result;
  DecodeTable table = nullptr;
  int16_t width;
};

Built Build(const std::vector<uint16_t>& lengths, int width, uint16_t s, const uint16_t* base = nullptr,
            const uint16_t* extra = nullptr, bool widen = false) {
  Built b{0, reinterpret_cast<DecodeTable>(&b), static_cast<int16_t>(width)};  // poisoned
  b.result = BuildDecodeTable(lengths.data(), static_cast<uint16_t>(lengths.size()), s, base,
                              extra, &b.table, &b.width, widen);
  return b;
}

// Every symbol with a code decodes from its canonical code, with exactly its length.
void ExpectCanonical(const Built& b, const std::vector<uint16_t>& lengths) {
  std::vector<int> asInt(lengths.begin(), lengths.end());
  std::vector<uint32_t> codes = CanonicalCodes(asInt);
  for (size_t v = 0; v < lengths.size(); ++v) {
    if (!lengths[v]) continue;
    Found f = Lookup(b.table, b.width, Reversed(codes[v], lengths[v]) | 0xFFFF0000u << lengths[v]);
    EXPECT_EQ(f.value, static_cast<int>(v)) << "symbol " << v;
    EXPECT_EQ(f.bits, lengths[v]) << "symbol " << v;
  }
}

TEST(DecodeTable, NoCodesAtAll) {
  Built b = Build(std::vector<uint16_t>(30, 0), 6, 0);
  EXPECT_EQ(b.result, 0);
  EXPECT_EQ(b.table, nullptr);
  EXPECT_EQ(b.width, 0);
  FreeDecodeTable(b.table);
}

TEST(DecodeTable, LoneCodeOfOneBit) {
  std::vector<uint16_t> lengths(30, 0);
  lengths[17] = 1;
  Built b = Build(lengths, 6, 30);
  EXPECT_EQ(b.result, 0);
  ASSERT_EQ(b.width, 1);
  EXPECT_EQ(Pieces(b.table), 1);
  EXPECT_EQ(Lookup(b.table, 1, 0).value, 17);
  EXPECT_EQ(Lookup(b.table, 1, 1).op, OP_INVALID);
  FreeDecodeTable(b.table);
}

TEST(DecodeTable, IncompleteAndOversubscribed) {
  Built two = Build({2, 0, 2}, 7, 19);
  EXPECT_EQ(two.result, 1);
  ASSERT_EQ(two.width, 2);
  EXPECT_EQ(Pieces(two.table), 1);
  int invalid = 0;
  for (uint32_t bits = 0; bits < 4; ++bits) invalid += Lookup(two.table, 2, bits).op == OP_INVALID;
  EXPECT_EQ(invalid, 2);
  ExpectCanonical(two, {2, 0, 2});
  FreeDecodeTable(two.table);

  // Over-subscribed codes are refused before any memory is taken.
  ScopedSeam seam;
  int allocations = 0;
  seam->failAllocation = [&](size_t) { ++allocations; return false; };
  Built three = Build({1, 1, 1}, 7, 19);
  EXPECT_EQ(three.result, 2);
  EXPECT_EQ(three.table, reinterpret_cast<DecodeTable>(&three)) << "table set on result 2";
  Built deep = Build({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, 15}, 7, 19);
  EXPECT_EQ(deep.result, 2);
  EXPECT_EQ(allocations, 0);
}

TEST(DecodeTable, FixedCodes) {
  static const uint16_t base[31] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0, 0};
  static const uint16_t extra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                     3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
  std::vector<uint16_t> lengths(288);
  for (int v = 0; v < 288; ++v) lengths[v] = v < 144 ? 8 : v < 256 ? 9 : v < 280 ? 7 : 8;
  Built lit = Build(lengths, 7, 257, base, extra);
  EXPECT_EQ(lit.result, 0);
  ASSERT_EQ(lit.width, 7);
  std::vector<uint32_t> codes = CanonicalCodes(std::vector<int>(lengths.begin(), lengths.end()));
  for (int v = 0; v < 288; ++v) {
    Found f = Lookup(lit.table, 7, Reversed(codes[v], lengths[v]));
    EXPECT_EQ(f.bits, lengths[v]) << v;
    EXPECT_EQ(f.lookups, lengths[v] == 7 ? 1 : 2) << v;
    int op = v < 256 ? OP_LITERAL : v == 256 ? OP_END_OF_BLOCK : v < 286 ? extra[v - 257] : OP_INVALID;
    int value = v <= 256 ? v : v < 286 ? base[v - 257] : -1;
    EXPECT_EQ(f.op, op) << v;
    EXPECT_EQ(f.value, value) << v;
  }
  FreeDecodeTable(lit.table);

  std::vector<uint16_t> distance(30, 5);
  static const uint16_t dbase[30] = {1};
  static const uint16_t dextra[30] = {0};
  Built dist = Build(distance, 5, 0, dbase, dextra);
  EXPECT_EQ(dist.result, 1);
  EXPECT_EQ(Pieces(dist.table), 1);
  EXPECT_EQ(Lookup(dist.table, 5, Reversed(30, 5)).op, OP_INVALID);
  EXPECT_EQ(Lookup(dist.table, 5, Reversed(31, 5)).op, OP_INVALID);
  EXPECT_EQ(Lookup(dist.table, 5, Reversed(29, 5)).op, 0);
  FreeDecodeTable(dist.table);
}

TEST(DecodeTable, WidthFollowsTheLengths) {
  struct Case {
    std::vector<uint16_t> lengths;
    int wanted, used, pieces;
  } cases[] = {
      {std::vector<uint16_t>(128, 7), 9, 7, 1},  // lowered to the longest
      {std::vector<uint16_t>(256, 8), 6, 8, 1},  // raised to the shortest
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, 9, 9, 2},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, 3, 3, 5},
  };
  for (const Case& c : cases) {
    Built b = Build(c.lengths, c.wanted, 300);
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.width, c.used);
    EXPECT_EQ(Pieces(b.table), c.pieces) << "wanted " << c.wanted;
    ExpectCanonical(b, c.lengths);
    FreeDecodeTable(b.table);
  }
}

// A widened table keeps the wanted width where the longest code is shorter: every lookup of
// that many bits finds what a lookup in the table built to the lengths finds, whatever the
// bits beyond the code; where the codes reach the wanted width, nothing changes.
TEST(DecodeTable, WidenedTopLevelRepeatsShorterCodes) {
  std::vector<uint16_t> lone(30, 0);
  lone[17] = 1;
  struct Case {
    std::vector<uint16_t> lengths;
    int wanted, s, widened;
  } cases[] = {
      {std::vector<uint16_t>(128, 7), 10, 300, 10},
      {lone, 8, 300, 8},                            // a lone code of one bit
      {std::vector<uint16_t>(30, 5), 8, 300, 8},    // the fixed distance code, two spare
      {{2, 0, 2}, 7, 19, 7},                        // incomplete: the spare stay invalid
      {std::vector<uint16_t>(256, 8), 6, 300, 8},   // still raised to the shortest
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, 9, 300, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("wanted " + std::to_string(c.wanted) + ", " + std::to_string(c.lengths.size()) +
                 " lengths");
    Built plain = Build(c.lengths, c.wanted, static_cast<uint16_t>(c.s));
    Built wide = Build(c.lengths, c.wanted, static_cast<uint16_t>(c.s), nullptr, nullptr, true);
    EXPECT_EQ(wide.result, plain.result);
    ASSERT_EQ(wide.width, c.widened);
    EXPECT_EQ(Pieces(wide.table), Pieces(plain.table));
    ExpectCanonical(wide, c.lengths);
    for (uint32_t bits = 0; bits < (1u << 16); ++bits) {
      Found w = Lookup(wide.table, wide.width, bits), p = Lookup(plain.table, plain.width, bits);
      if (w.op != p.op || w.value != p.value || w.bits != p.bits) {
        ADD_FAILURE() << "bits " << bits << ": op " << w.op << " value " << w.value << " bits "
                      << w.bits << ", built to the lengths op " << p.op << " value " << p.value
                      << " bits " << p.bits;
        break;
      }
    }
    FreeDecodeTable(plain.table);
    FreeDecodeTable(wide.table);
  }
}

// Lengths of 16 bits, the longest the builder takes. When every code has that length the
// spare codes fill a 16-bit table (65536 entries, a count beyond 16 bits), which is built
// like any other incomplete code.
TEST(DecodeTable, SixteenBitCodes) {
  std::vector<uint16_t> deep = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 16};
  Built complete = Build(deep, 9, 300);
  EXPECT_EQ(complete.result, 0);
  EXPECT_EQ(complete.width, 9);
  ExpectCanonical(complete, deep);
  FreeDecodeTable(complete.table);

  for (size_t n : {size_t{1}, size_t{2}, size_t{30}, size_t{288}}) {
    SCOPED_TRACE(std::to_string(n) + " codes of 16 bits");
    std::vector<uint16_t> lengths(n, 16);
    Built b = Build(lengths, 9, 300);
    EXPECT_EQ(b.result, 1);
    ASSERT_NE(b.table, nullptr);
    ASSERT_EQ(b.width, 16);
    EXPECT_EQ(Pieces(b.table), 1);
    ExpectCanonical(b, lengths);
    size_t invalid = 0;
    for (uint32_t bits = 0; bits < 65536; ++bits)
      invalid += Lookup(b.table, 16, bits).op == OP_INVALID;
    EXPECT_EQ(invalid, 65536 - n);
    FreeDecodeTable(b.table);
  }
}

TEST(DecodeTable, CanonicalOrder) {
  Built b = Build({2, 1, 3, 3}, 7, 19);
  ASSERT_EQ(b.result, 0);
  struct Case {
    uint32_t bits;  // in the order read
    int length, symbol;
  } cases[] = {{0b0, 1, 1}, {0b01, 2, 0}, {0b011, 3, 2}, {0b111, 3, 3}};
  for (const Case& c : cases) {
    Found f = Lookup(b.table, b.width, c.bits);
    EXPECT_EQ(f.value, c.symbol);
    EXPECT_EQ(f.bits, c.length);
  }
  FreeDecodeTable(b.table);
}

// Random complete codes of up to 15 bits, at every wanted width: the shapes of sub-table
// sizing that handpicked lengths miss.
TEST(DecodeTable, RandomCompleteCodes) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    // Split random leaves of a code tree until it has n leaves.
    int n = 2 + static_cast<int>(random() % 285);
    std::vector<int> leaves = {1, 1};
    while (static_cast<int>(leaves.size()) < n) {
      size_t at = random() % leaves.size();
      if (leaves[at] == 15) continue;
      leaves[at]++;
      leaves.push_back(leaves[at]);
    }
    std::vector<uint16_t> lengths(n + random() % 3, 0);  // a few symbols without a code
    std::vector<size_t> slots(lengths.size());
    for (size_t i = 0; i < slots.size(); ++i) slots[i] = i;
    std::shuffle(slots.begin(), slots.end(), random);
    for (int i = 0; i < n; ++i) lengths[slots[i]] = static_cast<uint16_t>(leaves[i]);
    int wanted = 1 + static_cast<int>(random() % 10);
    Built b = Build(lengths, wanted, 300);
    ASSERT_EQ(b.result, 0) << "round " << round;
    ExpectCanonical(b, lengths);
    FreeDecodeTable(b.table);
    if (HasFailure()) break;
  }
}

// A released table's pieces are taken again by the next table of the same sizes, without
// being cleared: every entry must be the new table's. An incomplete code in the pieces of a
// complete one must show its spare codes as invalid, and a code whose long codes need
// sub-tables must decode in the pieces of one that needed none, and the other way round.
TEST(DecodeTable, KeptPiecesAreWrittenWhole) {
  Built full = Build({2, 2, 2, 2}, 2, 19);
  ASSERT_EQ(full.result, 0);
  FreeDecodeTable(full.table);
  Built spare = Build({2, 0, 2}, 2, 19);
  ASSERT_EQ(spare.result, 1);
  ASSERT_EQ(spare.width, 2);
  int invalid = 0;
  for (uint32_t bits = 0; bits < 4; ++bits) invalid += Lookup(spare.table, 2, bits).op == OP_INVALID;
  EXPECT_EQ(invalid, 2);
  FreeDecodeTable(spare.table);

  std::vector<uint16_t> flat(256, 8), deep(256, 8);
  for (int v = 0; v < 8; ++v) deep[v] = 9;  // 4 codes of 8 bits split in two
  for (int v = 8; v < 12; ++v) deep[v] = 7;  // and 8 of them joined in pairs
  for (const auto* lengths : {&flat, &deep, &flat, &deep}) {
    Built b = Build(*lengths, 8, 300);
    ASSERT_EQ(b.result, 0);
    ExpectCanonical(b, *lengths);
    FreeDecodeTable(b.table);
  }
}

// No memory for a sub-table: the pieces taken so far are released (the leak checker of
// the sanitizer build sees any that are not) and the failure is reported and unwound.
TEST(DecodeTable, NoMemoryForAPiece) {
  FreeKeptPieces();  // so that every piece comes from the heap
  DecoderBuffers buffers;
  ScopedSeam seam;
  int allocations = 0;
  seam->failAllocation = [&](size_t) { return ++allocations == 3; };
  seam->answerMessageBox = [](const MessageBoxCall&) { return IDOK; };
  std::vector<uint16_t> lengths(288);
  for (int v = 0; v < 288; ++v) lengths[v] = v < 144 ? 8 : v < 256 ? 9 : v < 280 ? 7 : 8;
  static uint16_t zeros[31] = {};
  DecodeTable table = nullptr;
  int16_t width = 7;
  int code = Catch(sfx.unwindPoint, [&] {
    BuildDecodeTable(lengths.data(), 288, 257, zeros, zeros, &table, &width);
  });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(table, nullptr);
  ASSERT_EQ(seam->messageBoxes.size(), 1u);
  EXPECT_EQ(seam->messageBoxes[0].text, "not enough memory");
  EXPECT_EQ(seam->messageBoxes[0].caption, title);
}

}  // namespace
