// The CRC-32 of the zip format: the table, known check values, and the bulk update
// against zlib's crc32 however the data is split.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <string_view>

#include "crypt/crc32.h"
#include "spine/sfx_state.h"

namespace {

uint32_t Check(std::string_view data, size_t piece) {
  sfx.runningCrc = 0xFFFFFFFF;
  for (size_t at = 0; at < data.size(); at += piece) {
    size_t n = std::min(piece, data.size() - at);
    UpdateCrc(data.data() + at, static_cast<uint16_t>(n));
  }
  return ~sfx.runningCrc;
}

TEST(Crc32, TableIsTheZipTable) {
  MakeCrcTable();
  EXPECT_EQ(sfx.crcTable[0], 0u);
  EXPECT_EQ(sfx.crcTable[1], 0x77073096u);
  EXPECT_EQ(sfx.crcTable[128], 0xEDB88320u);
  EXPECT_EQ(sfx.crcTable[255], 0x2D02EF8Du);
  static_assert(sizeof sfx.crcTable == 1024);
}

TEST(Crc32, KnownCheckValues) {
  MakeCrcTable();
  struct Case {
    std::string data;
    uint32_t crc;
  } cases[] = {
      {"", 0},
      {"abc", 0x352441C2},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.data, 65535), c.crc) << '"' << c.data << '"';
}

// The word steps and the interleaved lanes must agree with the one-byte rule at every
// alignment and length (every length up to several interleaved rounds, with their word and
// byte tails), and any split of the data must give the value of one call over all of it.
// Both ways of the bulk update: by the tables, and by carry-less multiplication where
// this processor has it (named in the case; the table way then runs in the other).
class Crc32Method : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    MakeCrcTable();
    if (UseCarrylessCrc(GetParam()) != GetParam()) GTEST_SKIP() << "no carry-less multiplication here";
  }
  void TearDown() override { MakeCrcTable(); }
};

TEST_P(Crc32Method, AnySplitMatchesZlib) {
  std::mt19937 random(7);
  std::string data(200016, '\0');  // room for the offsets below
  for (char& c : data) c = static_cast<char>(random());
  auto zlibCrc = [](std::string_view part) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(part.data()), static_cast<uInt>(part.size())));
  };
  for (size_t length = 0; length <= 300; ++length) {
    std::string_view part(data.data() + 1 + length % 8, length);  // every alignment
    EXPECT_EQ(Check(part, 65535), zlibCrc(part)) << "length " << length;
  }
  for (size_t length : {1000u, 2048u, 65535u, 200000u}) {
    std::string_view part(data.data() + 3, length);  // odd start: unaligned loads
    uint32_t expected = zlibCrc(part);
    for (size_t piece : {1u, 3u, 8u, 13u, 80u, 2048u, 65535u})
      EXPECT_EQ(Check(part, piece), expected) << "length " << length << " piece " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Bulk, Crc32Method, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Carryless" : "Tables";
                         });

TEST(Crc32, UpdateWithNoBytesChangesNothing) {
  MakeCrcTable();
  sfx.runningCrc = 0x12345678;
  UpdateCrc("x", 0);
  EXPECT_EQ(sfx.runningCrc, 0x12345678u);
}

}  // namespace
