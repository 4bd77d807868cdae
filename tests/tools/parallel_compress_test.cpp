// ParallelCompressor on its own: the pieces of each source joined inflate to the source
// (files and bytes held in memory, whole and cut into pieces), or a file of one piece that
// would not shrink comes stored, as it is; their CRCs add up, the same
// pieces come from one worker and from several, and a file that cannot be read or has
// changed is refused when its turn comes, after everything in front of it.
#include "pack/parallel_compress.h"

#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/mksfx_error.h"
#include "pack/piece_deflater.h"
#include "support/temp_dir.h"

namespace {

// Seeded sources go into a ParallelCompressor, Drain pulls the pieces back through Next, and zlib
// inflates the joined data for comparison with the bytes that went in. Drain reads no source index
// from a piece, so the tests rely on pieces arriving in source order, with last closing each
// source. The bad-source cases reuse the same fixture and helpers, draining the good sources first
// and then asking on until the refusal is thrown.
constexpr size_t MB = 1 << 20;

// The same size and seed give the same bytes on each run. About one round in six adds 2000 bytes
// of noise, the others a short repetitive line, so the result mixes data that compresses with data
// that does not; the final resize cuts off the overshoot.
std::string Data(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string data;
  while (data.size() < size) {
    if (random() % 6 == 0) {
      for (int i = 0; i < 2000; ++i) data += static_cast<char>(random());
    } else {
      data += "entry " + std::to_string(random() % 3000) + "\n";
    }
  }
  data.resize(size);
  return data;
}

std::string InflateRaw(const std::string& deflated, size_t expected) {
  z_stream z{};
  // Negative window bits select raw DEFLATE with a 32 KB window, so no zlib header or checksum is
  // expected around the data.
  inflateInit2(&z, -15);
  // The spare byte lets a stream that is one byte too long come back as a longer string; anything
  // longer still runs out of room and fails the Z_STREAM_END test.
  std::string out(expected + 1, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  z.avail_in = static_cast<uInt>(deflated.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int result = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Inflating stops at the first final block, so a piece that closed the stream early would leave
  // the later pieces here as unread input.
  bool consumed = z.avail_in == 0;
  inflateEnd(&z);
  if (result != Z_STREAM_END || !consumed) return "<not one whole stream>";
  return out;
}

struct Packed {
  std::string deflated;
  uint32_t crc = crc32(0, nullptr, 0);
  uint32_t wholeCrc = 0;
  size_t pieces = 0;
  bool stored = false;  // its one piece holds the bytes themselves
};

// Every piece of every source, joined per source.
std::vector<Packed> Drain(ParallelCompressor& compressor, size_t sources) {
  std::vector<Packed> packed(sources);
  for (Packed& p : packed) {
    for (bool first = true;; first = false) {
      CompressedPiece piece = compressor.Next();
      if (first) p.wholeCrc = piece.wholeCrc;
      p.stored |= piece.stored;
      p.deflated += piece.data;
      p.crc = static_cast<uint32_t>(crc32_combine(p.crc, piece.crc, static_cast<z_off_t>(piece.inputSize)));
      ++p.pieces;
      if (piece.last) break;
    }
  }
  return packed;
}

class ParallelCompressTest : public ::testing::Test {
 protected:
  // A file source, written now.
  CompressSource File(const std::string& name, const std::string& bytes, bool wholeCrc = false) {
    WriteFile(dir.file(name), bytes);
    return {dir.file(name), bytes.size(), wholeCrc, std::nullopt, std::nullopt, std::nullopt};
  }
  TempDir dir;
};

TEST_F(ParallelCompressTest, PiecesInflateToTheSourcesWhateverTheWorkers) {
  const std::vector<std::string> bytes = {"",            Data(1, 1),          Data(100000, 2),
                                          Data(3000, 3), Data(16 * MB + 5, 4), Data(17 * MB + 99, 5),
                                          Data(4 * MB, 6), Data(4 * MB + 1, 7)};
  auto sources = [&] {
    return std::vector<CompressSource>{
        File("empty", bytes[0]),
        File("one", bytes[1], true),
        File("small", bytes[2]),
        {"held", bytes[3].size(), true, bytes[3], std::nullopt, std::nullopt},
        File("large", bytes[4], true),
        {"held-large", bytes[5].size(), true, bytes[5], std::nullopt, std::nullopt},
        File("one-piece", bytes[6]),
        File("one-byte-past-a-piece", bytes[7]),
    };
  };
  // The fastest level and the default, each on one worker and on several.
  for (int level : {MIN_LEVEL, DEFAULT_LEVEL}) {
    std::vector<Packed> byOne;
    for (unsigned workers : {1u, 3u, 5u}) {
      ParallelCompressor compressor(sources(), workers, level);
      std::vector<Packed> packed = Drain(compressor, bytes.size());
      for (size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE("source " + std::to_string(i) + " on " + std::to_string(workers) +
                     " workers at level " + std::to_string(level));
        uint32_t expectedCrc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(bytes[i].data()), static_cast<uInt>(bytes[i].size())));
        if (packed[i].stored) {
          EXPECT_TRUE(packed[i].deflated == bytes[i]);
          EXPECT_EQ(packed[i].pieces, 1u) << "only a file of one piece is stored";
        } else {
          EXPECT_TRUE(InflateRaw(packed[i].deflated, bytes[i].size()) == bytes[i]);
        }
        EXPECT_EQ(packed[i].crc, expectedCrc);
        if (i == 1 || i == 3 || i == 4 || i == 5) {
          EXPECT_EQ(packed[i].wholeCrc, expectedCrc);
        }
        if (!byOne.empty()) {
          EXPECT_TRUE(packed[i].deflated == byOne[i].deflated) << "other bytes than one worker's";
        }
      }
      // DEFLATE cannot shrink nothing or one byte; the text of source 2 shrinks.
      EXPECT_TRUE(packed[0].stored);
      EXPECT_TRUE(packed[1].stored);
      EXPECT_FALSE(packed[2].stored);
      // Pieces of 4 MB.
      EXPECT_EQ(packed[4].pieces, 5u);
      EXPECT_EQ(packed[5].pieces, 5u);
      EXPECT_EQ(packed[6].pieces, 1u);
      EXPECT_EQ(packed[7].pieces, 2u);
      if (byOne.empty()) byOne = packed;
    }
  }
}

struct BadCase {
  const char* name;
  size_t actualSize;    // what the file holds when it is read
  size_t walkedSize;    // what the walk saw
  const char* message;  // after the path
};

const BadCase badCases[] = {
    {"missing", 0, 10, ": cannot open"},
    {"grown_whole", 5000, 4000, ": changed while it was being packed"},
    {"shrunk_in_pieces", 7 * MB, 9 * MB, ": changed while it was being packed"},
    {"grown_in_pieces", 9 * MB + 1, 9 * MB, ": changed while it was being packed"},
    // Another file under the name than the walk saw there (a link planted in its place).
    {"replaced", 5000, 5000, ": changed while it was being packed"},
};

class BadSourceTest : public ParallelCompressTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadSourceTest, RefusedAtItsTurnAfterEverythingBefore) {
  const BadCase& c = GetParam();
  std::string before = Data(50000, 7);
  std::vector<CompressSource> sources = {File("before", before), File("also-before", Data(10, 8))};
  std::string bad = dir.file("bad");
  if (std::string(c.name) != "missing") WriteFile(bad, Data(c.actualSize, 9));
  // The walk saw the file "before" under the name of a replaced one, this very file otherwise.
  FileStatus seen;
  ReadStatus(std::string(c.name) == "replaced" ? dir.file("before") : bad, true, seen);
  sources.push_back({bad, c.walkedSize, false, std::nullopt,
                     std::string(c.name) == "missing" ? std::nullopt : std::optional(seen.identity),
                     std::nullopt});
  sources.push_back(File("after", Data(70000, 10)));
  ParallelCompressor compressor(std::move(sources), 4, DEFAULT_LEVEL);
  std::vector<Packed> packed = Drain(compressor, 2);
  EXPECT_TRUE(InflateRaw(packed[0].deflated, before.size()) == before);
  try {
    for (;;)
      if (compressor.Next().last) break;
    ADD_FAILURE() << "the bad source was packed";
  } catch (const MksfxError& error) {
    EXPECT_EQ(std::string(error.what()), bad + c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSourceTest, ::testing::ValuesIn(badCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

}  // namespace
