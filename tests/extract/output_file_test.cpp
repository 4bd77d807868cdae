// The output side: pieces and their accounting, dates, the CRC comparison, and the files
// left behind by every way a write or a read can fail.
#include <filesystem>
#include <optional>

#include "extract/extract.h"
#include "extract/pass_fixture.h"
#include "extract/zip_builder.h"
#include "inflate/inflate.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "support/scoped_seam.h"

namespace {

// Byte i depends on i alone, so Pattern(4096) is also the start of Pattern(20000), and the tests
// of files cut short rely on that. The i / 251 term makes the 2048-byte pieces differ: byte 0 is
// 0, while byte 2048 is 14336 + 8, masked to 8. A piece written twice or out of order therefore
// shows.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

std::string Formatted24(const std::string& shown, uint32_t computed, uint32_t expected) {
  char buffer[MESSAGE_BUFFER_SIZE];
  wsprintfN(buffer, sizeof buffer, MessageText(MSG_BAD_CRC), shown.c_str(), computed, expected);
  return buffer;
}

struct StoredCase {
  size_t size;
  size_t writes;      // FileWrite calls for the entry
  uint32_t counted;   // bytesDone afterwards: the final partial piece is not counted
};

class StoredSizes : public PassTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredSizes, WrittenInPiecesCountedAndDated) {
  const StoredCase& c = GetParam();
  ZipEntrySpec e{"f.bin", Pattern(c.size)};
  UseArchiveBytes(BuildZip({e}).bytes);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ReadFile(Out("f.bin")), e.data);
  EXPECT_EQ(ModTime(Out("f.bin")), DosTimeToEpoch(e.date, e.time));
  // Counts calls with function 40h, the DOS write. An empty entry must make none at all, not even
  // one of zero length.
  EXPECT_EQ(DosCallCount(0x40), c.writes);
  EXPECT_EQ(sfx.bytesDone, c.counted);
  EXPECT_EQ(sfx.filesExtracted, 1);
}

// For 10000 bytes, four full pieces of 2048 make the 8192 that are counted, and the remaining 1808
// are the fifth write. At 2049 the single extra byte costs a second write but adds nothing to the
// count.
INSTANTIATE_TEST_SUITE_P(Pieces, StoredSizes,
                         ::testing::Values(StoredCase{0, 0, 0}, StoredCase{2048, 1, 2048},
                                           StoredCase{2049, 2, 2048},
                                           StoredCase{10000, 5, 8192}),
                         [](const ::testing::TestParamInfo<StoredCase>& info) {
                           return "bytes_" + std::to_string(info.param.size);
                         });

class Output : public PassTest {};

TEST_F(Output, MeterMovesOncePer65536CountedBytes) {
  StubHeaderData().totalSize = 1000000;
  UseArchiveBytes(BuildZip({{"a.bin", Pattern(100000)}, {"b.bin", Pattern(100000)}}).bytes);
  ASSERT_EQ(Run(), 0);
  // 48 full pieces of each entry are counted; the meter last moved at the piece that
  // crossed 3 x 65536.
  EXPECT_EQ(sfx.bytesDone, 2u * 48 * 2048);
  // As 32 pieces make exactly 65536 bytes, the meter moves at pieces 32, 64 and 96. Piece 96 is
  // the last full one of b.bin, so this mark equals bytesDone here.
  EXPECT_EQ(sfx.bytesShown, 96u * 2048);
}

TEST_F(Output, MemoryModeOnlyEmptiesTheBuffer) {
  sfx.memoryOutput = 1;
  sfx.outputCount = 100;
  sfx.runningCrc = 0x1234;
  FlushOutput();
  EXPECT_EQ(sfx.outputCount, 0);
  EXPECT_EQ(sfx.bytesDone, 0u);
  EXPECT_EQ(sfx.runningCrc, 0x1234u);
  EXPECT_TRUE(seam.dosCalls.empty());
}

TEST_F(Output, UnsupportedMethodLeavesAnEmptyFile) {
  ZipEntrySpec e{"odd.bin", "shrunk data", 12};
  UseArchiveBytes(BuildZip({e, {"after.txt", "x"}}).bytes);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(MSG_UNSUPPORTED_METHOD)});
  EXPECT_EQ(FilesBelow(target), std::vector<std::string>{"odd.bin"});
  EXPECT_EQ(ReadFile(Out("odd.bin")), "");
  EXPECT_EQ(sfx.outputFile, 0);
}

TEST_F(Output, DamagedStreamIsWrittenAsFarAsItDecodesThenBadCrc) {
  // A stored block of 40000 bytes, then a block of the reserved type 3. The decoder passes
  // its window on when it is full, so the first 32768 bytes reach the file.
  const uint16_t length = 40000;
  std::string good = Pattern(length);
  std::string stream;
  // A deflate stored block: a byte with the final bit clear and type 0, then the length and its
  // complement, low byte first. 40000 is 0x9C40, so the four bytes are 40 9C BF 63.
  stream += '\0';
  stream += static_cast<char>(length & 0xFF);
  stream += static_cast<char>(length >> 8);
  stream += static_cast<char>(~length & 0xFF);
  stream += static_cast<char>((~length >> 8) & 0xFF);
  stream += good;
  // The low three bits are all set: the final bit and block type 3.
  stream += '\x07';
  ZipEntrySpec e{"damaged.bin", good + "and the rest that never arrives", 8};
  e.raw = stream;
  UseArchiveBytes(BuildZip({e}).bytes);
  EXPECT_EQ(Run(), 2);
  // The other 7232 bytes of the block were decoded but still sat in the window when the error
  // came. The CRC in the message covers just what was written, yet the file is dated and counted
  // like a good one.
  std::string written = good.substr(0, 32768);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Formatted24(Shown("damaged.bin"),
                                                             ZipCrc(written), ZipCrc(e.data))});
  EXPECT_TRUE(ReadFile(Out("damaged.bin")) == written);
  EXPECT_EQ(ModTime(Out("damaged.bin")), DosTimeToEpoch(e.date, e.time));
  EXPECT_EQ(sfx.filesExtracted, 1);
}

TEST_F(Output, WrongCrcKeepsTheWholeFile) {
  ZipEntrySpec e{"f.txt", Pattern(3000), 8};
  // Replaces the CRC stored in the archive and leaves the data intact, so the file comes out
  // complete and the comparison at the end is what fails.
  e.crc = 0xDEADBEEF;
  UseArchiveBytes(BuildZip({e, {"after.txt", "x"}}).bytes);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            Formatted24(Shown("f.txt"), ZipCrc(e.data), 0xDEADBEEF)});
  EXPECT_EQ(ReadFile(Out("f.txt")), e.data);
  EXPECT_EQ(FilesBelow(target), std::vector<std::string>{"f.txt"});
}

struct SizeCase {
  const char* name;
  uint16_t method;
  size_t size;                             // of the data
  std::optional<uint32_t> local, inDescriptor;  // the sizes the archive gives instead
  bool descriptor;                         // bit 3: a data descriptor follows
  size_t kept;                             // bytes of the file left behind; size: all
  bool damaged;
};

class WrittenSizes : public PassTest, public ::testing::WithParamInterface<SizeCase> {};

// The bytes written must be the entry's size, the local header's or, where it leaves the
// size to the data descriptor, the descriptor's: otherwise the pass stops as damaged, as
// for a wrong CRC. Where the size is known beforehand, not a byte more is written.
TEST_P(WrittenSizes, MustBeTheSizeTheArchiveGives) {
  const SizeCase& c = GetParam();
  ZipEntrySpec e{"f.bin", c.method == 8 ? std::string(c.size, 'z') : Pattern(c.size), c.method,
                 static_cast<uint16_t>(c.descriptor ? 8 : 0)};
  e.localSize = c.local;
  e.descriptorSize = c.inDescriptor;
  UseArchiveBytes(BuildZip({e, {"after.txt", "x"}}).bytes);
  if (!c.damaged) {
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadFile(Out("after.txt")), "x");
    EXPECT_TRUE(BoxTexts().empty());
  } else {
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{MessageText(MSG_ARCHIVE_DAMAGED)});
    EXPECT_FALSE(std::filesystem::exists(Out("after.txt")));
  }
  EXPECT_TRUE(ReadFile(Out("f.bin")) == e.data.substr(0, c.kept));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WrittenSizes,
    ::testing::Values(SizeCase{"as_given", 0, 3000, {}, {}, false, 3000, false},
                      SizeCase{"stored_header_short", 0, 3000, 2999, {}, false, 2048, true},
                      SizeCase{"stored_header_long", 0, 3000, 3001, {}, false, 3000, true},
                      // Ten bytes said, far more in the stream: not one piece is written.
                      SizeCase{"deflated_bomb", 8, 1 << 20, 10, {}, false, 0, true},
                      SizeCase{"deflated_header_long", 8, 5000, 5001, {}, false, 5000, true},
                      SizeCase{"size_in_descriptor", 8, 5000, 0, {}, true, 5000, false},
                      SizeCase{"descriptor_long", 8, 5000, 0, 5001, true, 5000, true},
                      SizeCase{"descriptor_short", 0, 5000, 0, 4999, true, 5000, true},
                      SizeCase{"header_rules_over_descriptor", 0, 3000, {}, 7, true, 3000, false}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST_F(Output, FullDiskEndsThePassAndKeepsWhatWasWritten) {
  int writes = 0;
  seam.dos = [&](DosRegs& regs) {
    if ((regs.ax >> 8) != 0x40 || regs.cx == 0 || ++writes <= 2) return false;
    regs.ax = static_cast<WORD>(regs.cx - 1);  // the disk took one byte less
    regs.carry = false;
    return true;
  };
  UseArchiveBytes(BuildZip({{"big.bin", Pattern(20000), 8}, {"after.txt", "x"}}).bytes);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(MSG_WRITE_ERROR, Shown("big.bin"))});
  EXPECT_EQ(ReadFile(Out("big.bin")), Pattern(4096));
  EXPECT_EQ(sfx.outputFile, 0);
}

// The system may refuse at the close what it took from earlier writes (gathered writes, a
// network file system, a quota): a close that fails is a failed write. The write error
// names the file and the pass stops; when a write of the file failed already, its close
// failing as well adds no second box.
TEST_F(Output, FailedCloseIsAFailedWrite) {
  for (bool writeFails : {false, true}) {
    SCOPED_TRACE(writeFails ? "write and close fail" : "close fails");
    int writes = 0;
    seam.dos = [&](DosRegs& regs) {
      if ((regs.ax >> 8) == 0x40 && regs.cx != 0 && writeFails && ++writes > 1) {
        regs.ax = 0;  // the disk is full
        regs.carry = false;
        return true;
      }
      if ((regs.ax >> 8) != 0x3E || regs.bx == static_cast<WORD>(sfx.archiveFile)) return false;
      ScopedSeam::RealDos(regs);
      regs.ax = DOS_WRITE_FAULT;
      regs.carry = true;
      return true;
    };
    seam.messageBoxes.clear();
    std::filesystem::remove(Out("first.bin"));
    UseArchiveBytes(BuildZip({{"first.bin", Pattern(5000), 8}, {"after.txt", "x"}}).bytes);
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(MSG_WRITE_ERROR, Shown("first.bin"))});
    EXPECT_FALSE(std::filesystem::exists(Out("after.txt")));
    EXPECT_EQ(sfx.outputFile, 0);
  }
}

TEST_F(Output, FailedReadOfTheDataIsAReadError) {
  int reads = 0;
  seam.dos = [&](DosRegs& regs) {
    // The request size of 2048 singles out the reads of entry data, so header reads of other sizes
    // don't count. The first piece passes, and the second fails with the carry flag set and a DOS
    // error code in AX.
    if ((regs.ax >> 8) != 0x3F || regs.cx != 2048 || ++reads < 2) return false;
    regs.ax = 5;
    regs.carry = true;
    return true;
  };
  UseArchiveBytes(BuildZip({{"big.bin", Pattern(5000)}}).bytes);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ReadErrorText()});
  EXPECT_EQ(ReadFile(Out("big.bin")), Pattern(2048));
  EXPECT_EQ(sfx.outputFile, 0);
}

TEST_F(Output, UncreatableFileIsReported) {
  std::filesystem::create_directories(Out("taken.txt"));  // a folder where the file goes
  sfx.overwriteAll = 1;
  UseArchiveBytes(BuildZip({{"taken.txt", "x"}}).bytes);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(MSG_CANNOT_CREATE_FILE, Shown("taken.txt"))});
}

}  // namespace
