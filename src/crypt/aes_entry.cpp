// Entries encrypted with AES: the keys of the current entry, derived from the password and
// the entry's salt, and its authentication code, kept over all pieces of its data.
#include "crypt/aes_entry.h"

#include <cstring>

#include "crypt/aes.h"
#include "crypt/sha1.h"
#include "fileio/file_io.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"

AesEntryRecord aesEntry;

namespace {

constexpr uint16_t MAX_SALT = 16;
constexpr uint16_t MAX_KEY = 32;

struct AesEntryKeys {
  AesCounterMode cipher;
  HmacSha1 mac;
};
AesEntryKeys keys;
// The keys hold an entry's secrets, to be wiped when it is forgotten; an archive without
// AES entries never sets them, and its entries cost no wipe.
bool keysHeld = false;

}  // namespace

bool TakeAesRecord(const uint8_t* data) {
  uint16_t version = static_cast<uint16_t>(data[0] | data[1] << 8);
  uint16_t method = static_cast<uint16_t>(data[5] | data[6] << 8);
  uint8_t strength = data[4];
  if (data[2] != 'A' || data[3] != 'E' || (version != AE_1 && version != AE_2) || strength < 1 ||
      strength > 3)
    return false;
  aesEntry.version = version;
  aesEntry.strength = strength;
  aesEntry.method = method;
  return true;
}

uint16_t CheckAesPassword() {
  if (!sfx.password) return 0;
  const uint16_t saltBytes = AesSaltBytes(aesEntry.strength);
  const uint16_t keyBytes = AesKeyBytes(aesEntry.strength);
  const uint16_t framing = static_cast<uint16_t>(saltBytes + AES_VERIFIER_BYTES + AES_CODE_BYTES);
  // An entry too short for its salt, verifier and code is damaged.
  if (sfx.compressedLeft < framing) ShowFatal(MessageText(25));
  uint8_t head[MAX_SALT + AES_VERIFIER_BYTES];
  const uint16_t headBytes = static_cast<uint16_t>(saltBytes + AES_VERIFIER_BYTES);
  if (FileRead(sfx.archiveFile, head, headBytes) != static_cast<int16_t>(headBytes)) ShowReadError();
  sfx.compressedLeft -= framing;

  uint8_t derived[2 * MAX_KEY + AES_VERIFIER_BYTES];
  const uint16_t derivedBytes = static_cast<uint16_t>(2 * keyBytes + AES_VERIFIER_BYTES);
  Pbkdf2Sha1(reinterpret_cast<const uint8_t*>(sfx.password), std::strlen(sfx.password), head,
             saltBytes, AES_ITERATIONS, derived, derivedBytes);
  keysHeld = true;
  CounterStart(keys.cipher, derived, keyBytes);
  HmacStart(keys.mac, derived + keyBytes, keyBytes);
  bool fits = std::memcmp(derived + 2 * keyBytes, head + saltBytes, AES_VERIFIER_BYTES) == 0;
  WipeBytes(derived, sizeof derived);
  return fits ? 1 : 0;
}

void DecryptAesData(uint8_t* data, uint16_t count) {
  HmacUpdate(keys.mac, data, count);
  CounterApply(keys.cipher, data, count);
}

bool AesCodeMatches(const uint8_t* code) {
  uint8_t computed[SHA1_DIGEST];
  HmacFinish(keys.mac, computed);
  // Compared in full, whatever differs first.
  uint8_t difference = 0;
  for (int i = 0; i < AES_CODE_BYTES; ++i) difference |= computed[i] ^ code[i];
  WipeBytes(computed, sizeof computed);
  ForgetAesEntry();
  return difference == 0;
}

void ForgetAesEntry() {
  if (keysHeld) WipeBytes(&keys, sizeof keys);
  keysHeld = false;
  aesEntry = AesEntryRecord{};
}
