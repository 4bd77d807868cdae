// AesEncryptor: AES-256 AE-2 entries with the stub's own AES, HMAC and PBKDF2.
#include "pack/aes_encryptor.h"

#include "crypt/aes_entry.h"
#include "host/host_system.h"

namespace {

constexpr uint8_t STRENGTH_256 = 3;

}  // namespace

AesEncryptor::~AesEncryptor() {
  WipeBytes(password_.data(), password_.size());
  WipeBytes(&cipher_, sizeof cipher_);
  WipeBytes(&mac_, sizeof mac_);
}

// The header's method field says AES, so the record carries the real compression method.
AesRecord AesEncryptor::Record(uint16_t method) {
  AesRecord record;
  record.version = AE_2;
  record.strength = STRENGTH_256;
  record.method = method;
  return record;
}

std::string AesEncryptor::Start() {
  // For AES-256 these are 16 and 32, so head is 18 bytes: the salt, then the two verifier bytes.
  const uint16_t saltBytes = AesSaltBytes(STRENGTH_256), keyBytes = AesKeyBytes(STRENGTH_256);
  std::string head(saltBytes + AES_VERIFIER_BYTES, '\0');
  SystemRandom(head.data(), saltBytes);
  // Bytes 0 to 31 are the cipher key, 32 to 63 the HMAC key, 64 and 65 the verifier.
  uint8_t derived[2 * 32 + AES_VERIFIER_BYTES];
  const uint8_t* salt = reinterpret_cast<const uint8_t*>(head.data());
  Pbkdf2Sha1(reinterpret_cast<const uint8_t*>(password_.data()), password_.size(), salt, saltBytes,
             AES_ITERATIONS, derived, 2 * keyBytes + AES_VERIFIER_BYTES);
  CounterStart(cipher_, derived, keyBytes);
  HmacStart(mac_, derived + keyBytes, keyBytes);
  head[saltBytes] = static_cast<char>(derived[2 * keyBytes]);
  head[saltBytes + 1] = static_cast<char>(derived[2 * keyBytes + 1]);
  WipeBytes(derived, sizeof derived);
  return head;
}

// Works in place. Cipher and HMAC state carry over between calls, so an entry's pieces must come
// in file order, after Start. The HMAC runs second because it covers the encrypted bytes.
void AesEncryptor::Encrypt(char* data, size_t count) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(data);
  CounterApply(cipher_, bytes, count);
  HmacUpdate(mac_, bytes, count);
}

std::string AesEncryptor::Finish() {
  uint8_t code[SHA1_DIGEST];
  HmacFinish(mac_, code);
  // The format stores just the leading bytes of the SHA-1 digest.
  std::string result(reinterpret_cast<const char*>(code), AES_CODE_BYTES);
  WipeBytes(code, sizeof code);
  // The key is gone after this, so the next entry needs its own Start.
  WipeBytes(&cipher_, sizeof cipher_);
  return result;
}
