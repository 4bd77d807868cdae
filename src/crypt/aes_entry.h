// Entries encrypted with AES (compression method 99, extra field 0x9901, versions AE-1
// and AE-2): the key derivation, the password verifier, the decryption of the data and
// its authentication code.
//
// The entry's data is the salt (8, 12 or 16 bytes for AES-128, -192, -256), a 2-byte
// password verifier, the encrypted compressed data and a 10-byte authentication code.
// PBKDF2-HMAC-SHA1 over the salt, 1000 iterations, gives the AES key, the HMAC key and the
// verifier, in that order; the data is AES in counter mode, and the code is the first 10
// bytes of the HMAC-SHA1 of the encrypted data.
#pragma once

#include <cstdint>

#include "format/zip_format.h"

constexpr uint16_t AES_CODE_BYTES = 10;
constexpr uint16_t AES_VERIFIER_BYTES = 2;
constexpr uint32_t AES_ITERATIONS = 1000;
constexpr uint16_t AE_1 = 1;  // the CRC is stored and checked
constexpr uint16_t AE_2 = 2;  // no CRC: the authentication code alone

// The current entry's AES record: strength 0 when it has none.
struct AesEntryRecord {
  uint16_t version;   // AE_1 or AE_2
  uint16_t strength;  // 1, 2, 3: AES-128, -192, -256
  uint16_t method;    // the compression method of the data: 0 or 8
};
extern AesEntryRecord aesEntry;

inline uint16_t AesSaltBytes(uint16_t strength) { return static_cast<uint16_t>(4 + 4 * strength); }
inline uint16_t AesKeyBytes(uint16_t strength) { return static_cast<uint16_t>(8 + 8 * strength); }

// Takes the 7 data bytes of an 0x9901 record (version, "AE", strength, method) as the
// current entry's; false, and no record taken, when it is not one the stub reads.
bool TakeAesRecord(const uint8_t* data);

// The password test of an AES entry: reads the salt and the verifier, derives the keys,
// counts the salt, the verifier and the authentication code off compressedLeft (so that
// the byte source reads the encrypted data alone) and returns 1 when the verifier fits.
uint16_t CheckAesPassword();

// Takes count bytes of the encrypted data into the authentication code and decrypts them
// in place, continuing from the bytes before.
void DecryptAesData(uint8_t* data, uint16_t count);

// Whether code, the 10 stored bytes, is the code of all the data taken; wipes the keys.
bool AesCodeMatches(const uint8_t* code);

// Wipes the keys and forgets the record: the next entry starts afresh.
void ForgetAesEntry();
