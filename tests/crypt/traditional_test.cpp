// The traditional zip cipher: archives encrypted by Info-ZIP zip decrypt with our key
// schedule, and the header check picks the right check byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypt/crc32.h"
#include "crypt/traditional.h"
#include "spine/sfx_state.h"
#include "support/temp_dir.h"

namespace {

uint16_t Get16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8);
}
uint32_t Get32(const std::string& d, size_t at) {
  return Get16(d, at) | uint32_t(Get16(d, at + 2)) << 16;
}

// The first entry of a zip file: its local header into sfx.localHeader, and the bytes
// after the name and extra field (encryption header first), up to the given size.
std::string FirstEntryData(const std::string& zip, size_t size) {
  LocalFileHeader& h = sfx.localHeader;
  h.flags = Get16(zip, 6);
  h.method = Get16(zip, 8);
  h.modTime = Get16(zip, 10);
  h.modDate = Get16(zip, 12);
  h.crc32 = Get32(zip, 14);
  h.compressedSize = Get32(zip, 18);
  sfx.entryHasDescriptor = (h.flags & 8) ? 1 : 0;
  return zip.substr(30 + Get16(zip, 26) + Get16(zip, 28), size);
}

// The encryption the decoder undoes: the same keys, advanced by the plain bytes.
std::string Encrypt(const std::string& password, const std::string& plain) {
  InitKeys(password.c_str());
  std::string out = plain;
  for (char& c : out) {
    uint8_t p = static_cast<uint8_t>(c);
    c = static_cast<char>(p ^ DecryptByte());
    UpdateKeys(p);
  }
  return out;
}

class Traditional : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeCrcTable();
    sfx.localHeader = {};
    sfx.entryHasDescriptor = 0;
  }
  void TearDown() override { sfx.password = nullptr; }
  char password_[64] = {};
  void SetPassword(const std::string& text) {
    std::strcpy(password_, text.c_str());
    sfx.password = password_;
  }
};

// A stored entry as zip writes it: the header passes the check, and the data that follows
// decrypts to the file, in one run or split at any point. A password byte above 127 must
// be used as the byte it is (no sign extension).
TEST_F(Traditional, DecryptsWhatZipEncrypted) {
  TempDir dir;
  std::string plain;
  for (int i = 0; i < 5000; ++i) plain += "line " + std::to_string(i * 7919 % 1000) + "\n";
  WriteFile(dir.file("data.txt"), plain);
  for (std::string password : {"secret", "\xE9t\xE9 \xFF!"}) {
    SCOPED_TRACE(password);
    std::string zip = dir.file("out.zip");
    std::remove(zip.c_str());
    ASSERT_EQ(RunCommand("cd " + dir.path() + " && zip -q -0 -P '" + password +
                         "' out.zip data.txt"), 0);
    std::string data = FirstEntryData(ReadFile(zip), std::string::npos);
    ASSERT_EQ(sfx.localHeader.flags & 1, 1);
    ASSERT_EQ(sfx.localHeader.compressedSize, plain.size() + 12);
    data.resize(plain.size() + 12);
    SetPassword(password);
    ASSERT_EQ(CheckEncryptionHeader(reinterpret_cast<const uint8_t*>(data.data())), 0);
    CryptKeys afterHeader = cryptKeys;
    for (size_t split : {plain.size(), size_t{2048}, size_t{1}}) {
      cryptKeys = afterHeader;
      std::string body = data.substr(12);
      auto* p = reinterpret_cast<uint8_t*>(body.data());
      DecryptBuffer(p, static_cast<uint16_t>(split));
      DecryptBuffer(p + split, static_cast<uint16_t>(body.size() - split));
      EXPECT_EQ(body, plain) << "split at " << split;
    }
  }
}

// Bit 3: zip streaming from standard input does not know the CRC in advance, so the
// check byte is the top byte of the time, although the header's CRC field is filled in.
TEST_F(Traditional, DescriptorEntryChecksTheTime) {
  TempDir dir;
  ASSERT_EQ(RunCommand("cd " + dir.path() + " && printf 'some text' | zip -q -P pw out.zip -"), 0);
  std::string header = FirstEntryData(ReadFile(dir.file("out.zip")), 12);
  ASSERT_EQ(sfx.entryHasDescriptor, 1);
  SetPassword("pw");
  EXPECT_EQ(CheckEncryptionHeader(reinterpret_cast<const uint8_t*>(header.data())), 0);
}

// Handmade headers make the wrong-password and wrong-field cases certain rather than
// left to the 1 in 256 chance of a matching check byte.
TEST_F(Traditional, CheckByteComesFromTheRightField) {
  sfx.localHeader.crc32 = 0xA1000000;
  sfx.localHeader.modTime = 0xB200;
  struct Case {
    const char* typed;
    uint16_t descriptor;
    uint8_t checkByte;
    int expected;
  } cases[] = {
      {"right", 0, 0xA1, 0},  {"right", 1, 0xB2, 0},  {"wrong", 0, 0xA1, -1},
      {"right", 0, 0xB2, -1}, {"right", 1, 0xA1, -1}, {"Right", 0, 0xA1, -1},
  };
  for (const Case& c : cases) {
    std::string header(11, '\x5A');
    header += static_cast<char>(c.checkByte);
    std::string encrypted = Encrypt("right", header);
    sfx.entryHasDescriptor = c.descriptor;
    SetPassword(c.typed);
    EXPECT_EQ(CheckEncryptionHeader(reinterpret_cast<const uint8_t*>(encrypted.data())),
              c.expected)
        << c.typed << " descriptor " << c.descriptor << " check byte " << int(c.checkByte);
    // The header is read, never written.
    EXPECT_EQ(encrypted, Encrypt("right", header));
  }
}

// The keys after the header are those that decrypt the data that follows it.
TEST_F(Traditional, KeysContinueAfterTheHeader) {
  std::string plain = std::string(11, '\0') + '\xA1' + "payload bytes";
  std::string encrypted = Encrypt("k", plain);
  sfx.localHeader.crc32 = 0xA1000000;
  SetPassword("k");
  ASSERT_EQ(CheckEncryptionHeader(reinterpret_cast<const uint8_t*>(encrypted.data())), 0);
  std::string body = encrypted.substr(12);
  DecryptBuffer(reinterpret_cast<uint8_t*>(body.data()), static_cast<uint16_t>(body.size()));
  EXPECT_EQ(body, "payload bytes");
}

}  // namespace
