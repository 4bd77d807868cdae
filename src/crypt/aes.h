// AES, the forward cipher only (all that counter mode needs), and counter mode with the
// little-endian counter of the zip format's AES entries.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t AES_BLOCK = 16;
constexpr uint16_t AES_MAX_ROUNDS = 14;

// The expanded key: round key r is the 16 bytes of roundKeys[r], in the cipher's own byte
// order (the order in which the state's bytes lie in memory).
struct AesKey {
  uint8_t roundKeys[AES_MAX_ROUNDS + 1][AES_BLOCK];
  uint16_t rounds;  // 10, 12 or 14
};

// keyBytes: 16, 24 or 32.
void AesSetKey(AesKey& key, const uint8_t* bytes, uint16_t keyBytes);
void AesEncryptBlock(const AesKey& key, const uint8_t* in, uint8_t* out);

// Counter mode as the zip format's AES entries use it: block n of the key stream is the
// cipher of the 16-byte little-endian number n, counted from 1.
struct AesCounterMode {
  AesKey key;
  uint64_t counter;          // the last block number used
  uint8_t stream[AES_BLOCK];  // the key stream of that block
  uint16_t streamUsed;       // bytes of it already used; AES_BLOCK when none is left
};

void CounterStart(AesCounterMode& mode, const uint8_t* key, uint16_t keyBytes);
// XORs the next count bytes of the key stream into data (encrypts or decrypts); a run
// split into pieces of any size gives the same bytes as one call.
void CounterApply(AesCounterMode& mode, uint8_t* data, size_t count);

// Whether counter mode runs on the processor's AES instructions. They are used where the
// processor has them; this turns them off (false) or back on and says whether they are
// in use: the two give the same bytes.
bool UseAesInstructions(bool wanted);
