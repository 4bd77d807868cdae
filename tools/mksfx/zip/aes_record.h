// The AES record (extra block 0x9901) of an entry with compression method 99: the AES
// version (AE-1 keeps the CRC, AE-2 stores 0), the key strength and the method the data is
// really compressed with. The data of such an entry is the salt, a 2-byte password
// verifier, the encrypted data and a 10-byte authentication code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crypt/aes_entry.h"  // the format's constants, shared with the stub

constexpr uint16_t AES_VERSION_NEEDED = 51;  // version needed to extract: 5.1

struct AesRecord {
  uint16_t version = 2;   // 1 or 2
  uint8_t strength = 3;   // 1, 2, 3: AES-128, -192, -256
  uint16_t method = 0;    // of the data: 0 stored, 8 deflated
  // Salt, verifier and authentication code: the bytes the record adds to the data.
  uint32_t Framing() const { return 4u + 4u * strength + 2u + 10u; }
};

// The record of an extra field; nothing when there is none or it is not a valid one.
std::optional<AesRecord> FindAesRecord(const std::string& extra);
// The extra block (id, size and the 7 bytes) of a record.
std::string AesExtraBlock(const AesRecord& record);
