// SHA-1 by the standard's rounds, with a 16-word rolling message schedule; where the
// processor has the SHA instructions the compression runs on them instead
// (sha1_instructions.cpp). HMAC and PBKDF2 are built on the hash as their standards
// define them; PBKDF2 keeps the two padded key states and starts every iteration's HMAC
// from copies of them, so that an iteration costs two compressions.
#include "crypt/sha1.h"

#include <cstring>

#include "crypt/sha1_instructions.h"

namespace {

int8_t instructions = -1;  // -1 until the processor is first asked

bool Instructions() {
  if (instructions < 0) instructions = ShaInstructionsAvailable() ? 1 : 0;
  return instructions != 0;
}

inline uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void Sha1BlocksPortable(uint32_t* h, const uint8_t* data, size_t blocks) {
  for (; blocks > 0; --blocks, data += SHA1_BLOCK) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t(data[4 * i]) << 24 | uint32_t(data[4 * i + 1]) << 16 |
             uint32_t(data[4 * i + 2]) << 8 | data[4 * i + 3];
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
      if (t >= 16)
        w[t & 15] = Rotate(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
      uint32_t f, k;
      if (t < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      uint32_t next = Rotate(a, 5) + f + e + k + w[t & 15];
      e = d;
      d = c;
      c = Rotate(b, 30);
      b = a;
      a = next;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
}

void Sha1Blocks(uint32_t* h, const uint8_t* data, size_t blocks) {
  if (Instructions())
    Sha1BlocksByInstructions(h, data, blocks);
  else
    Sha1BlocksPortable(h, data, blocks);
}

void PutBigEndian(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}

}  // namespace

void WipeBytes(void* bytes, size_t count) {
  volatile uint8_t* at = static_cast<uint8_t*>(bytes);
  while (count--) *at++ = 0;
}

void Sha1Start(Sha1& sha) {
  static const uint32_t initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::memcpy(sha.h, initial, sizeof initial);
  sha.length = 0;
}

void Sha1Update(Sha1& sha, const uint8_t* data, size_t count) {
  size_t fill = sha.length % SHA1_BLOCK;
  sha.length += count;
  if (fill != 0) {
    size_t take = SHA1_BLOCK - fill < count ? SHA1_BLOCK - fill : count;
    std::memcpy(sha.block + fill, data, take);
    data += take;
    count -= take;
    if (fill + take < SHA1_BLOCK) return;
    Sha1Blocks(sha.h, sha.block, 1);
  }
  if (count >= SHA1_BLOCK) {
    Sha1Blocks(sha.h, data, count / SHA1_BLOCK);
    data += count & ~size_t(SHA1_BLOCK - 1);
    count %= SHA1_BLOCK;
  }
  std::memcpy(sha.block, data, count);
}

void Sha1Finish(Sha1& sha, uint8_t* digest) {
  // 0x80, zeros up to 56 bytes into a block, the length in bits as 64 bits big-endian.
  uint64_t bits = sha.length * 8;
  uint8_t pad[SHA1_BLOCK + 8] = {0x80};
  size_t fill = sha.length % SHA1_BLOCK;
  size_t padBytes = (fill < 56 ? 56 : 120) - fill;
  PutBigEndian(pad + padBytes, static_cast<uint32_t>(bits >> 32));
  PutBigEndian(pad + padBytes + 4, static_cast<uint32_t>(bits));
  Sha1Update(sha, pad, padBytes + 8);
  for (int i = 0; i < 5; ++i) PutBigEndian(digest + 4 * i, sha.h[i]);
}

void HmacStart(HmacSha1& mac, const uint8_t* key, size_t keyBytes) {
  uint8_t pad[SHA1_BLOCK] = {};
  if (keyBytes > SHA1_BLOCK) {
    // A key longer than a block is replaced by its digest.
    Sha1Start(mac.inner);
    Sha1Update(mac.inner, key, keyBytes);
    Sha1Finish(mac.inner, pad);
  } else {
    std::memcpy(pad, key, keyBytes);
  }
  for (uint8_t& b : pad) b ^= 0x36;
  Sha1Start(mac.inner);
  Sha1Update(mac.inner, pad, SHA1_BLOCK);
  for (uint8_t& b : pad) b ^= 0x36 ^ 0x5C;
  Sha1Start(mac.outer);
  Sha1Update(mac.outer, pad, SHA1_BLOCK);
  WipeBytes(pad, sizeof pad);
}

void HmacFinish(HmacSha1& mac, uint8_t* code) {
  uint8_t inner[SHA1_DIGEST];
  Sha1Finish(mac.inner, inner);
  Sha1Update(mac.outer, inner, SHA1_DIGEST);
  Sha1Finish(mac.outer, code);
  WipeBytes(inner, sizeof inner);
}

void Pbkdf2Sha1(const uint8_t* password, size_t passwordBytes, const uint8_t* salt,
                size_t saltBytes, uint32_t iterations, uint8_t* out, size_t count) {
  HmacSha1 keyed, mac;
  HmacStart(keyed, password, passwordBytes);
  uint8_t u[SHA1_DIGEST], t[SHA1_DIGEST];
  for (uint32_t block = 1; count > 0; ++block) {
    uint8_t index[4];
    PutBigEndian(index, block);
    mac = keyed;
    HmacUpdate(mac, salt, saltBytes);
    HmacUpdate(mac, index, 4);
    HmacFinish(mac, u);
    std::memcpy(t, u, SHA1_DIGEST);
    // Every further iteration hashes one digest behind a padded key block, inner and
    // outer alike: one block each, the digest and the padding of a message of 64 + 20
    // bytes, run from copies of the two keyed states.
    uint8_t message[SHA1_BLOCK] = {};
    std::memcpy(message, u, SHA1_DIGEST);
    message[SHA1_DIGEST] = 0x80;
    PutBigEndian(message + SHA1_BLOCK - 4, (SHA1_BLOCK + SHA1_DIGEST) * 8);
    const Sha1* keyStates[2] = {&keyed.inner, &keyed.outer};
    for (uint32_t i = 1; i < iterations; ++i) {
      for (const Sha1* keyState : keyStates) {
        uint32_t h[5];
        std::memcpy(h, keyState->h, sizeof h);
        Sha1Blocks(h, message, 1);
        for (int j = 0; j < 5; ++j) PutBigEndian(message + 4 * j, h[j]);
      }
      for (int j = 0; j < SHA1_DIGEST; ++j) t[j] ^= message[j];
    }
    WipeBytes(message, sizeof message);
    size_t take = count < SHA1_DIGEST ? count : SHA1_DIGEST;
    std::memcpy(out, t, take);
    out += take;
    count -= take;
  }
  WipeBytes(&keyed, sizeof keyed);
  WipeBytes(&mac, sizeof mac);
  WipeBytes(u, sizeof u);
  WipeBytes(t, sizeof t);
}

bool UseShaInstructions(bool wanted) {
  instructions = wanted && ShaInstructionsAvailable() ? 1 : 0;
  return instructions != 0;
}
