// CRC-32 of the zip format: the byte table, and the bulk update that runs data into
// sfx.runningCrc.
//
// crcTable (in the shared state) is the classic 256-entry table, entry n being the
// remainder of the single byte n; it serves every one-byte step, including the cipher's
// key schedule. The bulk update takes sixteen bytes per step ("slicing by sixteen") with
// fifteen further tables derived from crcTable: sliceTables[t][n] is the CRC contribution
// of byte n when t + 1 zero bytes follow it, so sixteen independent lookups, one per
// byte, combine into the value that sixteen single-byte steps give.
#include "crypt/crc32.h"

#include "startup/sfx_state.h"

namespace {

constexpr uint32_t CRC_POLYNOMIAL = 0xEDB88320;  // reflected

constexpr int SLICES = 16;
uint32_t sliceTables[SLICES - 1][256];  // derived from crcTable by MakeCrcTable

inline uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void MakeCrcTable() {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t v = n;
    for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ CRC_POLYNOMIAL : v >> 1;
    sfx.crcTable[n] = v;
  }
  // One more zero byte after byte n: shift the previous contribution through the table.
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t v = sfx.crcTable[n];
    for (int t = 0; t < SLICES - 1; ++t) {
      v = (v >> 8) ^ sfx.crcTable[v & 0xFF];
      sliceTables[t][n] = v;
    }
  }
}

void UpdateCrc(const void* bytes, uint16_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  const uint32_t* table = sfx.crcTable;
  uint32_t crc = sfx.runningCrc;
  size_t left = count;
  while (left >= 16) {
    uint32_t w0 = crc ^ Load32(p), w1 = Load32(p + 4), w2 = Load32(p + 8), w3 = Load32(p + 12);
    crc = sliceTables[14][w0 & 0xFF] ^ sliceTables[13][(w0 >> 8) & 0xFF] ^
          sliceTables[12][(w0 >> 16) & 0xFF] ^ sliceTables[11][w0 >> 24] ^
          sliceTables[10][w1 & 0xFF] ^ sliceTables[9][(w1 >> 8) & 0xFF] ^
          sliceTables[8][(w1 >> 16) & 0xFF] ^ sliceTables[7][w1 >> 24] ^
          sliceTables[6][w2 & 0xFF] ^ sliceTables[5][(w2 >> 8) & 0xFF] ^
          sliceTables[4][(w2 >> 16) & 0xFF] ^ sliceTables[3][w2 >> 24] ^
          sliceTables[2][w3 & 0xFF] ^ sliceTables[1][(w3 >> 8) & 0xFF] ^
          sliceTables[0][(w3 >> 16) & 0xFF] ^ table[w3 >> 24];
    p += 16;
    left -= 16;
  }
  while (left--) crc = (crc >> 8) ^ table[(crc ^ *p++) & 0xFF];
  sfx.runningCrc = crc;
}
