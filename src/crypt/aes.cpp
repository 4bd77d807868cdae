// AES (the forward cipher) by bytes: the substitution table, ShiftRows by index and
// MixColumns by doubling in the field, small rather than fast; where the processor has
// the AES instructions, counter mode runs on them instead (aes_instructions.cpp).
//
// The state is the 16 bytes of a block, column by column: byte 4c + r is row r of column
// c, as the cipher's standard lays the input out.
#include "crypt/aes.h"

#include <cstring>

#include "crypt/aes_instructions.h"

namespace {

const uint8_t sbox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

// Multiplication by x in the cipher's field (modulo x^8 + x^4 + x^3 + x + 1).
inline uint8_t Double(uint8_t b) { return static_cast<uint8_t>((b << 1) ^ ((b >> 7) * 0x1B)); }

// Whether counter mode uses the AES instructions: -1 until the processor is first asked.
int8_t instructions = -1;

bool Instructions() {
  if (instructions < 0) instructions = AesInstructionsAvailable() ? 1 : 0;
  return instructions != 0;
}

}  // namespace

void AesSetKey(AesKey& key, const uint8_t* bytes, uint16_t keyBytes) {
  const int words = keyBytes / 4;  // Nk
  key.rounds = static_cast<uint16_t>(words + 6);
  uint8_t* w = &key.roundKeys[0][0];
  std::memcpy(w, bytes, keyBytes);
  uint8_t roundConstant = 1;
  for (int i = words; i < 4 * (key.rounds + 1); ++i) {
    uint8_t t[4];
    std::memcpy(t, w + 4 * (i - 1), 4);
    if (i % words == 0) {
      // RotWord, SubWord and the round constant.
      uint8_t first = t[0];
      t[0] = static_cast<uint8_t>(sbox[t[1]] ^ roundConstant);
      t[1] = sbox[t[2]];
      t[2] = sbox[t[3]];
      t[3] = sbox[first];
      roundConstant = Double(roundConstant);
    } else if (words > 6 && i % words == 4) {
      for (uint8_t& b : t) b = sbox[b];
    }
    for (int j = 0; j < 4; ++j) w[4 * i + j] = static_cast<uint8_t>(w[4 * (i - words) + j] ^ t[j]);
  }
}

void AesEncryptBlock(const AesKey& key, const uint8_t* in, uint8_t* out) {
  uint8_t s[AES_BLOCK], t[AES_BLOCK];
  for (int i = 0; i < AES_BLOCK; ++i) s[i] = in[i] ^ key.roundKeys[0][i];
  for (int round = 1;; ++round) {
    // SubBytes and ShiftRows: row r of column c comes from column c + r.
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) t[4 * c + r] = sbox[s[4 * ((c + r) & 3) + r]];
    const uint8_t* roundKey = key.roundKeys[round];
    if (round == key.rounds) {
      for (int i = 0; i < AES_BLOCK; ++i) out[i] = t[i] ^ roundKey[i];
      return;
    }
    // MixColumns: each byte b_r becomes 2 b_r + 3 b_(r+1) + b_(r+2) + b_(r+3).
    for (int c = 0; c < 4; ++c) {
      const uint8_t* a = t + 4 * c;
      uint8_t all = a[0] ^ a[1] ^ a[2] ^ a[3];
      for (int r = 0; r < 4; ++r)
        s[4 * c + r] = static_cast<uint8_t>(a[r] ^ all ^ Double(a[r] ^ a[(r + 1) & 3]) ^ roundKey[4 * c + r]);
    }
  }
}

void CounterStart(AesCounterMode& mode, const uint8_t* key, uint16_t keyBytes) {
  AesSetKey(mode.key, key, keyBytes);
  mode.counter = 0;
  mode.streamUsed = AES_BLOCK;
}

void CounterApply(AesCounterMode& mode, uint8_t* data, size_t count) {
  while (count > 0) {
    if (mode.streamUsed == AES_BLOCK) {
      if (count >= AES_BLOCK && Instructions()) {
        size_t blocks = count / AES_BLOCK;
        CounterBlocks(mode.key, mode.counter, data, blocks);
        data += blocks * AES_BLOCK;
        count -= blocks * AES_BLOCK;
        continue;
      }
      // The counter is a 128-bit little-endian number; its high half stays 0.
      uint8_t block[AES_BLOCK] = {};
      uint64_t n = ++mode.counter;
      for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(n >> (8 * i));
      AesEncryptBlock(mode.key, block, mode.stream);
      mode.streamUsed = 0;
    }
    *data++ ^= mode.stream[mode.streamUsed++];
    --count;
  }
}

bool UseAesInstructions(bool wanted) {
  instructions = wanted && AesInstructionsAvailable() ? 1 : 0;
  return instructions != 0;
}
