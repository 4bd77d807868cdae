// CRC-32 of the zip format: the byte table, and the bulk update that runs data into
// sfx.runningCrc.
//
// crcTable (in the shared state) is the classic 256-entry table, entry n being the
// remainder of the single byte n; it serves every one-byte step, including the cipher's
// key schedule. The bulk update works on eight-byte words with further tables derived
// from crcTable, all built by MakeCrcTable: the register that byte n leaves behind when m
// zero bytes follow it, for the m that the steps need (crcTable is the case m = 0); so
// by linearity the register after a word is the XOR of one lookup per byte.
//
// A single chain of such word steps is bound by its own latency: each step needs the
// register of the one before. The bulk loop therefore runs LANES independent chains over
// interleaved words: lane j takes words j, j + LANES, j + 2 LANES, ... of the data. A
// lane's register after a word is carried to the lane's next word, which lies
// LANES - 1 words further on, so the tables for that step include 8 (LANES - 1) zero
// bytes. The lanes are joined over the last interleaved round, word by word in order:
// each word meets its lane's register and the running value, as the one-byte rule would
// have it. The result is the same for every split of the data.
//
// Where the processor multiplies without carries, the bulk of each call goes through
// FoldCrc instead (crc32_carryless.cpp), several times faster; the tails stay here.
#include "crypt/crc32.h"

#include "crypt/crc32_carryless.h"
#include "spine/sfx_state.h"

namespace {

constexpr uint32_t CRC_POLYNOMIAL = 0xEDB88320;  // reflected

constexpr int LANES = 4;  // more spill out of the registers
constexpr int WORD_BYTES = 8;
constexpr int ROUND = LANES * WORD_BYTES;              // bytes per interleaved round
constexpr int LANE_SHIFT = WORD_BYTES * (LANES - 1);   // zero bytes between a lane's words

// Byte n followed by m zero bytes, for the two steps below: wordTables[m - 1][n] for m = 1
// to 7 (crcTable is m = 0), laneTables[m - LANE_SHIFT][n] for m = LANE_SHIFT to
// LANE_SHIFT + 7.
uint32_t wordTables[WORD_BYTES - 1][256];
uint32_t laneTables[WORD_BYTES][256];

bool carryless = false;  // FoldCrc takes the bulk: set by MakeCrcTable

inline uint64_t Load64(const uint8_t* p) {
  return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 |
         uint64_t(p[4]) << 32 | uint64_t(p[5]) << 40 | uint64_t(p[6]) << 48 |
         uint64_t(p[7]) << 56;
}

// The register that the eight bytes of w (low byte first) leave from a register of 0,
// with zero bytes after them: byte k looks up the table for its 7 - k followers and
// the extra zeros, last being the table of the last byte and t the seven before it.
inline uint32_t WordStep(const uint32_t (*t)[256], const uint32_t* last, uint64_t w) {
  uint32_t low = static_cast<uint32_t>(w), high = static_cast<uint32_t>(w >> 32);
  return t[6][low & 0xFF] ^ t[5][(low >> 8) & 0xFF] ^ t[4][(low >> 16) & 0xFF] ^
         t[3][low >> 24] ^ t[2][high & 0xFF] ^ t[1][(high >> 8) & 0xFF] ^
         t[0][(high >> 16) & 0xFF] ^ last[high >> 24];
}

// One word in order: the register folds into its low four bytes.
inline uint32_t Word(const uint32_t* table, uint32_t crc, const uint8_t* p) {
  return WordStep(wordTables, table, Load64(p) ^ crc);
}

// One word of a lane, carried over the other lanes' words to the lane's next word. Only
// the low four bytes meet the register; the other four are looked up straight from
// memory, which spares the shifts that would take them out of the word.
inline uint32_t LaneWord(uint32_t lane, const uint8_t* p) {
  const uint32_t (*t)[256] = laneTables + 1;
  uint32_t low = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                  uint32_t(p[3]) << 24) ^ lane;
  return t[6][low & 0xFF] ^ t[5][(low >> 8) & 0xFF] ^ t[4][(low >> 16) & 0xFF] ^
         t[3][low >> 24] ^ t[2][p[4]] ^ t[1][p[5]] ^ t[0][p[6]] ^ laneTables[0][p[7]];
}

}  // namespace

// Runs once per program, so it is built for size (cold) in a file that is built for speed.
[[gnu::cold]] void MakeCrcTable() {
  carryless = CarrylessAvailable();
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t v = n;
    for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ CRC_POLYNOMIAL : v >> 1;
    sfx.crcTable[n] = v;
  }
  // One more zero byte after byte n: run the previous register through the table.
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t v = sfx.crcTable[n];
    for (int m = 1; m < LANE_SHIFT + WORD_BYTES; ++m) {
      v = (v >> 8) ^ sfx.crcTable[v & 0xFF];
      if (m < WORD_BYTES) wordTables[m - 1][n] = v;
      if (m >= LANE_SHIFT) laneTables[m - LANE_SHIFT][n] = v;
    }
  }
}

void UpdateCrc(const void* bytes, uint16_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  const uint32_t* table = sfx.crcTable;
  uint32_t crc = sfx.runningCrc;
  size_t left = count;

  if (carryless && left >= FOLD_MIN_BYTES) {
    size_t bulk = left & ~(FOLD_STEP_BYTES - 1);
    crc = FoldCrc(crc, p, bulk);
    p += bulk;
    left -= bulk;
  } else if (left >= 2 * ROUND) {
    size_t rounds = left / ROUND;
    // The running value enters with the first word; the other lanes start empty.
    uint32_t lane[LANES] = {crc};
    for (size_t r = 1; r < rounds; ++r) {
      for (int j = 0; j < LANES; ++j) lane[j] = LaneWord(lane[j], p + WORD_BYTES * j);
      p += ROUND;
    }
    // The last round in order joins the lanes.
    crc = Word(table, lane[0], p);
    for (int j = 1; j < LANES; ++j) crc = Word(table, crc ^ lane[j], p + WORD_BYTES * j);
    p += ROUND;
    left -= rounds * ROUND;
  }
  for (; left >= WORD_BYTES; left -= WORD_BYTES, p += WORD_BYTES) crc = Word(table, crc, p);
  while (left--) crc = (crc >> 8) ^ table[(crc ^ *p++) & 0xFF];
  sfx.runningCrc = crc;
}

bool UseCarrylessCrc(bool wanted) {
  carryless = wanted && CarrylessAvailable();
  return carryless;
}
