// The byte source and bit reader: how an entry's data is read from the archive (pieces of
// 2048 bytes, never past its size, decrypted in place), memory blocks, the end of input,
// and a read that comes back short.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "crypt/traditional.h"
#include "fileio/file_io.h"
#include "inflate/byte_source.h"
#include "inflate/inflate.h"
#include "inflate/inflate_harness.h"
#include "spine/message_data.h"
#include "spine/sfx_state.h"
#include "support/scoped_seam.h"
#include "support/temp_dir.h"

namespace {

std::string Bytes(size_t n) {
  std::mt19937 random(static_cast<unsigned>(n));
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

class ByteSource : public ::testing::Test {
 protected:
  DecoderBuffers buffers;
  ScopedSeam seam;
  TempDir dir;
  std::vector<uint16_t> reads;  // the count of every read the source asked for

  void SetUp() override {
    seam.AnswerDos([this](DosRegs& regs) {
      if ((regs.ax >> 8) == 0x3F) reads.push_back(regs.cx);
      return false;
    });
  }
  void TearDown() override {
    if (sfx.archiveFile > 0) FileClose(sfx.archiveFile);
    sfx.archiveFile = 0;
    EntryEncrypted() = 0;
  }
  // An entry of `size` bytes whose data the file holds, with `extra` bytes after it.
  void OpenEntry(const std::string& data, uint32_t size) {
    WriteFile(dir.file("archive"), data);
    sfx.archiveFile = FileOpen(dir.file("archive").c_str(), OPEN_READ);
    ASSERT_GT(sfx.archiveFile, 0);
    sfx.compressedLeft = size;
    sfx.inputLeft = 0;
  }
  std::string ReadAll() {
    std::string out;
    ReadInto(out);
    return out;
  }
  void ReadInto(std::string& out) {
    uint16_t byte = 0;
    while (NextByte(byte) == 8) out += static_cast<char>(byte);
  }
};

TEST_F(ByteSource, ReadsPiecesWithinTheEntry) {
  struct Case {
    uint32_t size;
    std::vector<uint16_t> reads;
  } cases[] = {
      {0, {}}, {1, {1}}, {2048, {2048}}, {2049, {2048, 1}}, {5000, {2048, 2048, 904}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    reads.clear();
    std::string data = Bytes(c.size + 100);  // the next entry follows: never read
    OpenEntry(data, c.size);
    EXPECT_TRUE(ReadAll() == data.substr(0, c.size));
    uint16_t byte = 0x1234;
    EXPECT_EQ(NextByte(byte), 0);
    EXPECT_EQ(byte, 0x1234) << "nothing is stored at the end";
    EXPECT_EQ(sfx.inputLeft, 0);
    EXPECT_EQ(reads, c.reads);
    FileClose(sfx.archiveFile);
    sfx.archiveFile = 0;
  }
}

// A block in memory: its bytes, then the end, with nothing read from any file; blocks of
// more than 32767 bytes count down through the sign of the 16-bit count.
TEST_F(ByteSource, MemoryBlocks) {
  for (size_t size : {size_t{0}, size_t{5}, size_t{40000}, size_t{65535}}) {
    std::string data = Bytes(size);
    sfx.compressedLeft = 0;
    sfx.inputNext = reinterpret_cast<uint8_t*>(data.data());
    sfx.inputLeft = static_cast<int16_t>(size);
    EXPECT_TRUE(ReadAll() == data) << size;
    uint16_t byte;
    EXPECT_EQ(NextByte(byte), 0);
  }
  EXPECT_TRUE(reads.empty());
}

// The 2048 + 5 bytes of an encrypted entry decrypt as one uninterrupted run would.
TEST_F(ByteSource, DecryptsAcrossPieces) {
  std::string plain = Bytes(2053);
  InitKeys("password");
  std::string encrypted = plain;
  for (char& c : encrypted) {
    uint8_t p = static_cast<uint8_t>(c);
    c = static_cast<char>(p ^ DecryptByte());
    UpdateKeys(p);
  }
  OpenEntry(encrypted, 2053);
  InitKeys("password");
  EntryEncrypted() = 1;
  EXPECT_TRUE(ReadAll() == plain);
  EXPECT_EQ(reads, (std::vector<uint16_t>{2048, 5}));
}

TEST_F(ByteSource, BitReader) {
  std::string data = "\xA5\x3C\x0F";
  OpenEntry(data, 3);
  inflateState.bitBuffer = 0;
  inflateState.bitCount = 0;
  EnsureBits(0);
  EXPECT_EQ(inflateState.bitCount, 0);
  EnsureBits(7);
  SkipBits(1);
  EnsureBits(15);  // 7 bits held: one byte more
  EXPECT_EQ(inflateState.bitCount, 15);
  EnsureBits(16);
  EXPECT_EQ(inflateState.bitCount, 23);
  EXPECT_EQ(inflateState.bitBuffer, 0x0F3CA5u >> 1) << "bytes in order, bit 0 first, one bit skipped";
}

// Past the end of the input the bit reader adds made-up bits, all zero, which a lookup
// may look at; consuming one of them is what marks a stream as cut short.
TEST_F(ByteSource, LookAheadPastTheEnd) {
  OpenEntry("\xA5", 1);
  inflateState.bitBuffer = 0;
  inflateState.bitCount = 0;
  inflateState.fetchesPastEnd = 0;
  EnsureBits(3);
  SkipBits(3);  // five bits of the input left
  EnsureBits(16);
  EXPECT_EQ(inflateState.bitCount, 21);
  EXPECT_EQ(inflateState.fetchesPastEnd, 2);
  EXPECT_EQ(inflateState.bitBuffer, 0xA5u >> 3) << "the made-up bits are zeros";
  EXPECT_EQ(reads, (std::vector<uint16_t>{1}));
  SkipBits(5);
  EXPECT_FALSE(LookAheadUsed(inflateState.bitCount));
  SkipBits(1);
  EXPECT_TRUE(LookAheadUsed(inflateState.bitCount));
}

// A file that ends inside the entry's data is a read error, although some bytes came.
TEST_F(ByteSource, ShortReadIsReported) {
  std::vector<char> messageBuffer(MESSAGE_BUFFER_SIZE);
  std::vector<uint8_t> messages(MESSAGE_BLOCK_SIZE);
  ASSERT_EQ(InflateToMemory(messageStream, messageStreamLength, messages.data(),
                            MESSAGE_BLOCK_SIZE), 0);
  sfx.messageBlock = reinterpret_cast<char*>(messages.data());
  sfx.messageBuffer = messageBuffer.data();
  std::strcpy(sfx.selfPath, "/tmp/setup");
  seam->answerMessageBox = [](const MessageBoxCall&) { return IDOK; };

  OpenEntry(Bytes(3000), 4000);
  std::string got;
  int code = Catch(sfx.unwindPoint, [&] { ReadInto(got); });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(got.size(), 2048u);
  EXPECT_EQ(reads, (std::vector<uint16_t>{2048, 1952}));
  ASSERT_EQ(seam->messageBoxes.size(), 1u);
  EXPECT_EQ(seam->messageBoxes[0].text,
            "Error reading /tmp/setup.  Possible cause: bad disk or file transfer error.");
  sfx.messageBlock = nullptr;
  sfx.messageBuffer = nullptr;
}

}  // namespace
