// The traditional zip cipher: three keys advanced by the plain bytes.
#pragma once

#include <cstdint>

struct CryptKeys {
  uint32_t key0, key1, key2;
};

extern CryptKeys cryptKeys;

void InitKeys(const char* text);
void UpdateKeys(uint8_t plain);
uint8_t DecryptByte();
// 0 when the 12-byte header decrypts to the expected check byte, -1 otherwise; the keys
// are left in the state that follows the header.
int CheckEncryptionHeader(const uint8_t* header);
// Decrypts count bytes in place, continuing from the current keys.
void DecryptBuffer(uint8_t* data, uint16_t count);
// Reads the entry's 12-byte encryption header from the archive (an AES entry's salt and
// verifier); 1 when the password fits, 0 when it does not or none was given (then nothing
// is read).
uint16_t CheckEntryPassword();
// Decrypts count bytes of the current entry's data in place, by the traditional cipher or,
// for an AES entry, by AES (taking them into its authentication code first).
void DecryptEntryData(uint8_t* data, uint16_t count);
