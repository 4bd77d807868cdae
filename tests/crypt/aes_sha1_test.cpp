// AES, SHA-1, HMAC-SHA1 and PBKDF2-HMAC-SHA1 against the vectors of their standards
// (FIPS-197 appendix C, FIPS 180 / RFC 3174, RFC 2202, RFC 6070), and counter mode as
// the zip format's AES entries use it. Every case runs on the portable code and, where
// this processor has them, on the AES and SHA instructions.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crypt/aes.h"
#include "crypt/sha1.h"

namespace {

// Takes two digits at a time, so "69c4" becomes the bytes 0x69 and 0xc4. A lone last digit would
// be dropped, and a pair that does not start with a hex digit makes std::stoi throw.
std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The digits are lower case because the tests compare the result as text with vectors written in
// lower case.
std::string ToHex(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < count; ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 15];
  }
  return hex;
}

// The text's bytes without a closing NUL; "" gives an empty vector.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The digest of data handed over in runs of piece bytes, the last one shorter if need be. A piece
// of 0 would never advance the loop. Empty data makes no update at all, so the digest of "" comes
// from start and finish alone.
std::string Sha1Hex(const std::vector<uint8_t>& data, size_t piece) {
  Sha1 sha;
  Sha1Start(sha);
  for (size_t at = 0; at < data.size(); at += piece)
    Sha1Update(sha, data.data() + at, std::min(piece, data.size() - at));
  uint8_t digest[SHA1_DIGEST];
  Sha1Finish(sha, digest);
  return ToHex(digest, sizeof digest);
}

// The portable code (false) or the instructions (true), both for AES and for SHA-1.
class CryptPath : public ::testing::TestWithParam<bool> {
 protected:
  // Each switch returns the path now in force, so a result other than the parameter means the
  // request could not be met. Either one missing skips the test, since a run named for the
  // instructions would otherwise pass on portable code.
  void SetUp() override {
    bool aes = UseAesInstructions(GetParam()), sha = UseShaInstructions(GetParam());
    if (aes != GetParam() || sha != GetParam()) GTEST_SKIP() << "no AES or SHA instructions here";
  }
  // The choice of path outlives the test, so the instructions are asked for again here; this runs
  // after a skipped test too.
  void TearDown() override {
    UseAesInstructions(true);
    UseShaInstructions(true);
  }
};

TEST_P(CryptPath, AesBlockVectorsOfFips197) {
  struct Case {
    const char* key;
    const char* cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  const std::vector<uint8_t> plain = Hex("00112233445566778899aabbccddeeff");
  for (const Case& c : cases) {
    std::vector<uint8_t> key = Hex(c.key);
    AesKey expanded;
    AesSetKey(expanded, key.data(), static_cast<uint16_t>(key.size()));
    uint8_t out[AES_BLOCK];
    AesEncryptBlock(expanded, plain.data(), out);
    EXPECT_EQ(ToHex(out, AES_BLOCK), c.cipher) << "key " << c.key;
  }
}

// Block n of the key stream is the cipher of n as a 16-byte little-endian number, from 1;
// pieces of any size continue the one stream, on both paths alike.
TEST_P(CryptPath, CounterModeIsTheLittleEndianCounterFromOne) {
  // A fixed seed gives the same keys on every run and on both paths.
  std::mt19937 random(7);
  for (uint16_t keyBytes : {16, 24, 32}) {
    std::vector<uint8_t> key(keyBytes);
    for (uint8_t& b : key) b = static_cast<uint8_t>(random());
    AesKey expanded;
    AesSetKey(expanded, key.data(), keyBytes);
    // 6181 bytes: 386 whole blocks and 5 bytes of a 387th.
    const size_t length = 2048 * 3 + 37;  // several runs of eight blocks and a tail
    std::vector<uint8_t> expected(length);
    // The expected stream is built block by block with the single-block cipher, which the FIPS-197
    // vectors check on their own.
    for (size_t block = 0; block * AES_BLOCK < length; ++block) {
      uint8_t counter[AES_BLOCK] = {}, stream[AES_BLOCK];
      uint64_t n = block + 1;
      // The low byte comes first and the upper eight bytes stay zero. Block 256 has the counter
      // bytes 00 01, so the length also covers the carry out of the first byte.
      for (int i = 0; i < 8; ++i) counter[i] = static_cast<uint8_t>(n >> (8 * i));
      AesEncryptBlock(expanded, counter, stream);
      for (size_t i = 0; i < AES_BLOCK && block * AES_BLOCK + i < length; ++i)
        expected[block * AES_BLOCK + i] = stream[i];
    }
    // Pieces of 1, 5 and 127 bytes stop inside a block, so the unused rest of its key stream must
    // carry over to the next call; 16 and 2048 end on block boundaries.
    for (size_t piece : {size_t(1), size_t(5), size_t(16), size_t(2048), size_t(127), length}) {
      // Counter mode XORs the key stream into the data, so zeros come out as the stream itself.
      std::vector<uint8_t> data(length, 0);
      AesCounterMode mode;
      CounterStart(mode, key.data(), keyBytes);
      for (size_t at = 0; at < length; at += piece) CounterApply(mode, data.data() + at, std::min(piece, length - at));
      EXPECT_EQ(data, expected) << keyBytes << "-byte key, pieces of " << piece;
    }
  }
}

TEST_P(CryptPath, Sha1VectorsOfFips180) {
  struct Case {
    std::vector<uint8_t> data;
    const char* digest;
  } cases[] = {
      {Bytes(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {Bytes("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::vector<uint8_t>(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  // SHA-1 works on 64-byte blocks: 63 and 64 lie just below and on that boundary, and 1 << 20
  // exceeds the longest input, which then goes in whole.
  for (const Case& c : cases)
    for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(2048), size_t(1) << 20})
      EXPECT_EQ(Sha1Hex(c.data, piece), c.digest) << c.data.size() << " bytes in pieces of " << piece;
  // RFC 3174's fourth test: 80 bytes repeated 10 times.
  std::vector<uint8_t> repeated;
  for (int i = 0; i < 10; ++i) {
    std::vector<uint8_t> part = Bytes("0123456701234567012345670123456701234567012345670123456701234567");
    repeated.insert(repeated.end(), part.begin(), part.end());
  }
  // The 640 bytes go in as six pieces of 100 and one of 40, out of step with the 64-byte blocks.
  EXPECT_EQ(Sha1Hex(repeated, 100), "dea356a2cddd90c7a7ecedc5ebb563934f460452");
}

TEST_P(CryptPath, HmacSha1VectorsOfRfc2202) {
  struct Case {
    std::vector<uint8_t> key, data;
    const char* code;
  } cases[] = {
      {std::vector<uint8_t>(20, 0x0b), Bytes("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
      {Bytes("Jefe"), Bytes("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::vector<uint8_t>(20, 0xaa), std::vector<uint8_t>(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {Hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::vector<uint8_t>(50, 0xcd),
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::vector<uint8_t>(20, 0x0c), Bytes("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::vector<uint8_t>(80, 0xaa), Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::vector<uint8_t>(80, 0xaa),
       Bytes("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (const Case& c : cases) {
    HmacSha1 mac;
    HmacStart(mac, c.key.data(), c.key.size());
    // Pieces of 7 bytes split even the shortest message: "Hi There" goes in as 7 bytes and 1.
    for (size_t at = 0; at < c.data.size(); at += 7) HmacUpdate(mac, c.data.data() + at, std::min<size_t>(7, c.data.size() - at));
    uint8_t code[SHA1_DIGEST];
    HmacFinish(mac, code);
    EXPECT_EQ(ToHex(code, sizeof code), c.code) << c.key.size() << "-byte key";
  }
}

TEST_P(CryptPath, Pbkdf2Sha1VectorsOfRfc6070) {
  struct Case {
    std::string password, salt;
    uint32_t iterations;
    const char* key;
  } cases[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const Case& c : cases) {
    // The vector's length sets how much key is asked for. 50 digits ask for 25 bytes, more than
    // one 20-byte digest, so a second block is derived and cut to 5 bytes; 32 digits cut the first
    // block to 16.
    std::vector<uint8_t> key(std::string(c.key).size() / 2);
    // Lengths are passed explicitly, so the NUL inside "pass\0word" counts as one of its 9 bytes.
    Pbkdf2Sha1(reinterpret_cast<const uint8_t*>(c.password.data()), c.password.size(),
               reinterpret_cast<const uint8_t*>(c.salt.data()), c.salt.size(), c.iterations, key.data(), key.size());
    EXPECT_EQ(ToHex(key.data(), key.size()), c.key) << c.password << " / " << c.iterations;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, CryptPath, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Instructions" : "Portable";
                         });

}  // namespace
