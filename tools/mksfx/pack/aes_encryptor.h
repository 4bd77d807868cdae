// Encrypts the entries mksfx packs with AES-256 (AE-2 entries): per entry a fresh salt from
// the system's random source, the keys and the password verifier derived from it with
// PBKDF2-HMAC-SHA1, the data in counter mode and its authentication code (HMAC-SHA1 of
// the encrypted data) after it. The stub's own code does the work.
#pragma once

#include <string>

#include "zip/aes_record.h"
#include "crypt/aes.h"
#include "crypt/sha1.h"

class AesEncryptor {
 public:
  explicit AesEncryptor(const std::string& password) : password_(password) {}
  ~AesEncryptor();
  AesEncryptor(const AesEncryptor&) = delete;
  AesEncryptor& operator=(const AesEncryptor&) = delete;

  // The record of an entry whose data is compressed with method.
  static AesRecord Record(uint16_t method);
  // Starts an entry: the salt and the verifier that go before its data.
  std::string Start();
  void Encrypt(char* data, size_t count);
  // The authentication code that goes after the entry's data.
  std::string Finish();

 private:
  std::string password_;
  AesCounterMode cipher_;
  HmacSha1 mac_;
};
