// A small DEFLATE bit writer for handmade streams: fields least significant bit first,
// Huffman codes most significant bit first, and the fixed and canonical codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BitWriter {
 public:
  // An n-bit field, bit 0 first.
  void Bits(uint32_t value, int n);
  // A Huffman code of the given length, its first bit the code's most significant.
  void Code(uint32_t code, int length);
  // Pads with zero bits to the next byte boundary.
  void Align();
  // A stored block: header (final flag, type 0), alignment, LEN, NLEN and the bytes.
  void Stored(bool final, const std::string& bytes);
  // A symbol of the fixed literal/length code, and of the fixed distance code.
  void FixedSymbol(int symbol);
  void FixedDistanceSymbol(int symbol);
  // A literal and a match in a fixed block, with the extra bits the lengths need.
  void FixedLiteral(uint8_t byte) { FixedSymbol(byte); }
  void FixedMatch(int length, int distance);
  std::string Take();

 private:
  std::string bytes_;
  uint32_t pending_ = 0;
  int pendingBits_ = 0;
};

// The canonical codes (RFC 1951, 3.2.2) of a list of code lengths; 0 for unused symbols.
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths);

// The symbol and extra bits of a match length (3 to 258) or distance (1 to 32768).
struct SymbolAndExtra {
  int symbol;
  uint32_t extra;
  int extraBits;
};
SymbolAndExtra LengthSymbol(int length);
SymbolAndExtra DistanceSymbol(int distance);

// The header of a dynamic block with these literal/length and distance code lengths, the
// lengths themselves sent with a code-length code in which 0 to 15 all have 4 bits. The
// lengths may describe any code, valid or not.
void DynamicHeader(BitWriter& out, bool final, const std::vector<int>& literalLengths,
                   const std::vector<int>& distanceLengths);
