// Streams made by zlib from real and random data, at every level and with every block
// strategy, decode to the original through both the file path (2048-byte pieces in and
// out) and memory mode; and streams from other real tools decode too.
#include <gtest/gtest.h>
#include <zlib.h>

#include <tuple>

#include "inflate/inflate_harness.h"
#include "support/bit_writer.h"
#include "support/raw_deflate.h"
#include "support/temp_dir.h"

namespace {

uint32_t ZlibCrc(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

using Params = std::tuple<Sample, int, int>;  // data, level, strategy

class Roundtrip : public ::testing::TestWithParam<Params> {
 protected:
  DecoderBuffers buffers;
};

// 150 KB: several windows and many input pieces.
TEST_P(Roundtrip, FileMode) {
  auto [kind, level, strategy] = GetParam();
  std::string data = MakeSample(kind, 150000);
  InflateRun run = InflateFile(RawDeflate(data, level, strategy, 8));
  ASSERT_EQ(run.result, 0);
  ASSERT_EQ(run.output.size(), data.size());
  EXPECT_TRUE(run.output == data);
  EXPECT_EQ(run.crc, ZlibCrc(data));
  EXPECT_EQ(run.flushes, static_cast<int>(data.size() / 2048));
}

// Memory mode takes at most 65535 input bytes; 45000 output bytes still wrap the window.
TEST_P(Roundtrip, MemoryMode) {
  auto [kind, level, strategy] = GetParam();
  std::string data = MakeSample(kind, 45000);
  InflateRun run = InflateMemory(RawDeflate(data, level, strategy, 8), data.size());
  ASSERT_EQ(run.result, 0);
  EXPECT_TRUE(run.output == data);
  EXPECT_EQ(run.flushes, static_cast<int>(data.size() / 2048));
}

std::string CaseName(const ::testing::TestParamInfo<Params>& info) {
  static const char* strategies[] = {"default", "filtered", "huffman", "rle", "fixed"};
  return std::string(SampleName(std::get<0>(info.param))) + "_level" +
         std::to_string(std::get<1>(info.param)) + "_" + strategies[std::get<2>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(
    Zlib, Roundtrip,
    ::testing::Combine(::testing::Values(Sample::Text, Sample::Binary, Sample::Random,
                                         Sample::Repetitive, Sample::Sources),
                       ::testing::Values(0, 1, 6, 9),
                       ::testing::Values(Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE)),
    CaseName);

// A small memory level makes zlib end blocks often: many dynamic headers in one stream.
TEST(RoundtripBlocks, ManySmallBlocks) {
  DecoderBuffers buffers;
  std::string data = MakeSample(Sample::Sources, 120000);
  InflateRun run = InflateFile(RawDeflate(data, 9, Z_DEFAULT_STRATEGY, 1));
  ASSERT_EQ(run.result, 0);
  EXPECT_TRUE(run.output == data);
}

// Blocks that end at every distance from the end of an input piece: a stored block of
// every length from 0 to one piece in front of a stream of many small blocks moves all
// their ends through every position of the pieces, the last bytes of a piece and the
// first of the next among them.
TEST(RoundtripBlocks, BlockEndsAtEveryPositionOfAPiece) {
  DecoderBuffers buffers;
  std::string data = MakeSample(Sample::Text, 6000);
  std::string blocks = RawDeflate(data, 6, Z_DEFAULT_STRATEGY, 1);
  for (size_t prefix = 0; prefix <= 2048; ++prefix) {
    SCOPED_TRACE(prefix);
    BitWriter w;
    std::string padding = MakeSample(Sample::Random, prefix);
    w.Stored(false, padding);
    InflateRun run = InflateFile(w.Take() + blocks);
    ASSERT_EQ(run.result, 0);
    ASSERT_TRUE(run.output == padding + data);
  }
}

// A real stream cut at every length. zlib, which never uses bits beyond its input, judges
// whether a cut stream is still whole (only the uncut one is); every other cut is bad data
// in both modes, which agree on their output: the windows that filled before the cut.
struct CutCase {
  const char* name;
  Sample kind;
  size_t size;
  int level, strategy;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class RoundtripCuts : public ::testing::TestWithParam<CutCase> {
 protected:
  DecoderBuffers buffers;
};

TEST_P(RoundtripCuts, EveryLength) {
  const CutCase& c = GetParam();
  std::string data = MakeSample(c.kind, c.size);
  std::string stream = RawDeflate(data, c.level, c.strategy, 8);
  std::string expected(data.size(), '\0');
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(stream.size()) +
                 " bytes");
    std::string part = stream.substr(0, cut);
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(part.data());
    z.avail_in = static_cast<uInt>(part.size());
    z.next_out = reinterpret_cast<Bytef*>(expected.data());
    z.avail_out = static_cast<uInt>(expected.size());
    bool whole = inflate(&z, Z_FINISH) == Z_STREAM_END;
    size_t decodable = z.total_out;
    inflateEnd(&z);

    InflateRun memory = InflateMemory(part, data.size());
    InflateRun file = InflateFile(part);
    ASSERT_EQ(memory.result, whole ? 0 : 1);
    ASSERT_EQ(file.result, whole ? 0 : 1);
    ASSERT_TRUE(memory.output == file.output);
    if (whole) {
      ASSERT_TRUE(file.output == data);
    } else {
      ASSERT_EQ(file.output.size(), decodable / 32768 * 32768);
      ASSERT_EQ(data.compare(0, file.output.size(), file.output), 0);
    }
  }
}

// Streams of several input pieces; the dynamic one also fills a window before its end.
INSTANTIATE_TEST_SUITE_P(
    Zlib, RoundtripCuts,
    ::testing::Values(CutCase{"dynamic", Sample::Text, 34000, 6, Z_DEFAULT_STRATEGY},
                      CutCase{"fixed", Sample::Binary, 12000, 9, Z_FIXED},
                      CutCase{"stored", Sample::Random, 5000, 1, Z_DEFAULT_STRATEGY}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

uint16_t Get16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
}
uint32_t Get32(const std::string& d, size_t at) {
  return Get16(d, at) | uint32_t(Get16(d, at + 2)) << 16;
}

// Other encoders choose codes differently from zlib (7-Zip's optimal parser, Info-ZIP's
// own deflate): the first entry's raw stream of their archives must decode as well.
TEST(RoundtripTools, ArchivesOfOtherTools) {
  DecoderBuffers buffers;
  TempDir dir;
  std::string data = MakeSample(Sample::Text, 100000) + MakeSample(Sample::Binary, 60000);
  WriteFile(dir.file("data.bin"), data);
  const char* commands[] = {
      "zip -q -1 a.zip data.bin",
      "zip -q -9 a.zip data.bin",
      "7zz a -bd -tzip -mm=Deflate -mx=9 a.zip data.bin >/dev/null",
      "7zz a -bd -tzip -mm=Deflate -mx=1 a.zip data.bin >/dev/null",
      "bsdtar --format zip -cf a.zip data.bin",
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    std::remove(dir.file("a.zip").c_str());
    ASSERT_EQ(RunCommand("cd " + dir.path() + " && " + command), 0);
    std::string zip = ReadFile(dir.file("a.zip"));
    ASSERT_EQ(Get16(zip, 8), 8) << "not deflated";
    size_t start = 30 + Get16(zip, 26) + Get16(zip, 28);
    uint32_t size = Get32(zip, 18);
    if (Get16(zip, 6) & 8) size = static_cast<uint32_t>(zip.size() - start);  // sizes follow
    InflateRun run = InflateFile(zip.substr(start, size));
    ASSERT_EQ(run.result, 0);
    EXPECT_TRUE(run.output == data);
    EXPECT_EQ(run.crc, ZlibCrc(data));
  }
}

}  // namespace
