// The test-side DEFLATE bit writer.
#include "support/bit_writer.h"

namespace {

// Packs bit fields and Huffman codes into a DEFLATE stream for tests. Each write ends in Bits,
// which fills pending_ from its low end and moves a full byte to bytes_; Code feeds it single bits
// from the top of a code. Matches pass through the base tables to become a symbol plus extra bits.
// For a dynamic block the caller sends DynamicHeader, then its own symbols with codes from
// CanonicalCodes, and Take ends the stream.
const int lengthBases[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int distanceBases[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

}  // namespace

void BitWriter::Bits(uint32_t value, int n) {
  for (int i = 0; i < n; ++i) {
    pending_ |= (i < 32 ? (value >> i) & 1 : 0) << pendingBits_;  // wider fields: zeros
    if (++pendingBits_ == 8) {
      bytes_ += static_cast<char>(pending_);
      pending_ = 0;
      pendingBits_ = 0;
    }
  }
}

void BitWriter::Code(uint32_t code, int length) {
  for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
}

void BitWriter::Align() {
  if (pendingBits_) Bits(0, 8 - pendingBits_);
}

void BitWriter::Stored(bool final, const std::string& bytes) {
  Bits(final ? 1 : 0, 1);
  Bits(0, 2);
  Align();
  Bits(static_cast<uint32_t>(bytes.size()), 16);
  // NLEN is the complement of LEN: 5 bytes give 0x0005 and 0xFFFA. LEN has 16 bits, so one block
  // can describe at most 65535 bytes.
  Bits(static_cast<uint32_t>(~bytes.size()) & 0xFFFF, 16);
  for (char c : bytes) Bits(static_cast<uint8_t>(c), 8);
}

void BitWriter::FixedSymbol(int symbol) {
  // The four ranges follow the fixed code's lengths: 144 becomes 0x190 in 9 bits, and the
  // end-of-block symbol 256 becomes seven zero bits.
  if (symbol < 144) Code(0x30 + symbol, 8);
  else if (symbol < 256) Code(0x190 + symbol - 144, 9);
  else if (symbol < 280) Code(symbol - 256, 7);
  else Code(0xC0 + symbol - 280, 8);
}

void BitWriter::FixedDistanceSymbol(int symbol) { Code(symbol, 5); }

void BitWriter::FixedMatch(int length, int distance) {
  SymbolAndExtra l = LengthSymbol(length);
  FixedSymbol(l.symbol);
  Bits(l.extra, l.extraBits);
  SymbolAndExtra d = DistanceSymbol(distance);
  FixedDistanceSymbol(d.symbol);
  Bits(d.extra, d.extraBits);
}

std::string BitWriter::Take() {
  Align();
  std::string out;
  out.swap(bytes_);
  return out;
}

std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
  int count[17] = {};
  for (int l : lengths) ++count[l];
  // Unused symbols have length 0 and take no code space; counted, they would push up the first
  // code of length 1.
  count[0] = 0;
  uint32_t next[17] = {};
  uint32_t code = 0;
  for (int bits = 1; bits <= 16; ++bits) {
    // Lengths {2, 1, 3, 3} give first codes 0, 2 and 6 for 1, 2 and 3 bits, so the symbols get 10,
    // 0, 110 and 111.
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<uint32_t> codes(lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i]) codes[i] = next[lengths[i]]++;
  return codes;
}

SymbolAndExtra LengthSymbol(int length) {
  // The search runs down from the top, so 258 takes symbol 285 without extra bits. Length 20 stops
  // at base 19: symbol 269, extra 1 in 2 bits. A length below 3 would run off the table.
  int s = 28;
  while (lengthBases[s] > length) --s;
  return {257 + s, static_cast<uint32_t>(length - lengthBases[s]), lengthExtra[s]};
}

SymbolAndExtra DistanceSymbol(int distance) {
  int s = 29;
  while (distanceBases[s] > distance) --s;
  // Distance 10 stops at base 9, s = 6: extra 1 in 6 / 2 - 1 = 2 bits.
  return {s, static_cast<uint32_t>(distance - distanceBases[s]), s < 4 ? 0 : s / 2 - 1};
}

void DynamicHeader(BitWriter& out, bool final, const std::vector<int>& literalLengths,
                   const std::vector<int>& distanceLengths) {
  out.Bits(final ? 1 : 0, 1);
  out.Bits(2, 2);
  // The field holds the count less 257, so the list needs at least 257 entries, and the distance
  // list at least one.
  out.Bits(static_cast<uint32_t>(literalLengths.size() - 257), 5);
  out.Bits(static_cast<uint32_t>(distanceLengths.size() - 1), 5);
  out.Bits(19 - 4, 4);
  // In the transmission order 16, 17, 18, 0, 8, 7, 9, 6, ...: 16-18 unused, 0-15 four bits.
  for (int j = 0; j < 19; ++j) out.Bits(j < 3 ? 0 : 4, 3);
  // Sixteen codes of 4 bits fill the code space in order, so the code for length l is l itself.
  for (int l : literalLengths) out.Code(static_cast<uint32_t>(l), 4);
  for (int l : distanceLengths) out.Code(static_cast<uint32_t>(l), 4);
}
