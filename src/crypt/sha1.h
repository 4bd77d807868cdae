// SHA-1, and HMAC-SHA1 and PBKDF2-HMAC-SHA1 on top of it: what the zip format's AES
// entries derive their keys with and authenticate their data by.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t SHA1_BLOCK = 64;
constexpr uint16_t SHA1_DIGEST = 20;

struct Sha1 {
  uint32_t h[5];
  uint64_t length;           // bytes taken so far
  uint8_t block[SHA1_BLOCK];  // the part of the next block taken so far
};

void Sha1Start(Sha1& sha);
void Sha1Update(Sha1& sha, const uint8_t* data, size_t count);
void Sha1Finish(Sha1& sha, uint8_t* digest);

// HMAC-SHA1: the inner hash with the key's inner pad taken, the outer one with the outer.
struct HmacSha1 {
  Sha1 inner, outer;
};

void HmacStart(HmacSha1& mac, const uint8_t* key, size_t keyBytes);
inline void HmacUpdate(HmacSha1& mac, const uint8_t* data, size_t count) {
  Sha1Update(mac.inner, data, count);
}
void HmacFinish(HmacSha1& mac, uint8_t* code);

// PBKDF2 with HMAC-SHA1: count bytes of key derived from the password and the salt.
void Pbkdf2Sha1(const uint8_t* password, size_t passwordBytes, const uint8_t* salt,
                size_t saltBytes, uint32_t iterations, uint8_t* out, size_t count);

// Clears bytes so that the compiler cannot drop the stores as dead.
void WipeBytes(void* bytes, size_t count);

// Whether SHA-1 runs on the processor's SHA instructions. They are used where the
// processor has them; this turns them off (false) or back on and says whether they are
// in use: the two give the same digests.
bool UseShaInstructions(bool wanted);
