// The traditional zip cipher: three 32-bit keys advanced by every plain byte, and the
// check of an entry's 12-byte encryption header against the password.
#include "crypt/traditional.h"

#include "spine/sfx_state.h"

CryptKeys cryptKeys;

namespace {

constexpr uint32_t KEY_MULTIPLIER = 134775813;  // 0x08088405

inline uint32_t CrcStep(uint32_t crc, uint8_t byte) {
  return (crc >> 8) ^ sfx.crcTable[(crc ^ byte) & 0xFF];
}

}  // namespace

void InitKeys(const char* text) {
  cryptKeys.key0 = 0x12345678;
  cryptKeys.key1 = 0x23456789;
  cryptKeys.key2 = 0x34567890;
  for (const char* c = text; *c; ++c) UpdateKeys(static_cast<uint8_t>(*c));
}

void UpdateKeys(uint8_t plain) {
  cryptKeys.key0 = CrcStep(cryptKeys.key0, plain);
  cryptKeys.key1 = (cryptKeys.key1 + (cryptKeys.key0 & 0xFF)) * KEY_MULTIPLIER + 1;
  cryptKeys.key2 = CrcStep(cryptKeys.key2, static_cast<uint8_t>(cryptKeys.key1 >> 24));
}

uint8_t DecryptByte() {
  // The product of two 16-bit values is taken in 32 bits; its bits 8 to 15 are the byte.
  uint32_t t = (cryptKeys.key2 & 0xFFFF) | 2;
  return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

void DecryptBuffer(uint8_t* data, uint16_t count) {
  // The keys live in locals for the run; the step is the same as UpdateKeys.
  uint32_t key0 = cryptKeys.key0, key1 = cryptKeys.key1, key2 = cryptKeys.key2;
  const uint32_t* table = sfx.crcTable;
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t t = (key2 & 0xFFFF) | 2;
    uint8_t plain = static_cast<uint8_t>(data[i] ^ ((t * (t ^ 1)) >> 8));
    data[i] = plain;
    key0 = (key0 >> 8) ^ table[(key0 ^ plain) & 0xFF];
    key1 = (key1 + (key0 & 0xFF)) * KEY_MULTIPLIER + 1;
    key2 = (key2 >> 8) ^ table[(key2 ^ (key1 >> 24)) & 0xFF];
  }
  cryptKeys.key0 = key0;
  cryptKeys.key1 = key1;
  cryptKeys.key2 = key2;
}

int CheckEncryptionHeader(const uint8_t* header) {
  InitKeys(sfx.password ? sfx.password : "");
  uint8_t copy[12];
  for (int i = 0; i < 12; ++i) copy[i] = header[i];
  DecryptBuffer(copy, 12);
  // With a data descriptor the CRC is not known when the header is written, so the
  // check byte is taken from the modification time instead.
  uint8_t expected = sfx.entryHasDescriptor
                         ? static_cast<uint8_t>(sfx.localHeader.modTime >> 8)
                         : static_cast<uint8_t>(sfx.localHeader.crc32 >> 24);
  return copy[11] == expected ? 0 : -1;
}
