// AES entries end to end: archives made by 7-Zip, bsdtar and mksfx itself (AES-128, -192
// and -256, stored and deflated, one entry and many, an empty file), an AE-1 entry made
// from one of them, and an archive that mixes AES, traditional and plain entries, each
// packed by mksfx and unzipped by the stub in batch with the password from standard
// input. Then what must fail: a wrong password, a flipped byte in the data and in the
// authentication code, an AE-1 entry whose CRC does not fit, an entry cut short.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPassword[] = "open sesame";
constexpr char kBadCode[] = "Ferrox Self-Extractor: ZIP damaged: file ";
constexpr char kBadCodeEnd[] = ": Bad authentication code.  Possible cause: wrong password or file transfer error.";

uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
uint32_t Get32(const std::string& s, size_t at) { return Get16(s, at) | uint32_t(Get16(s, at + 2)) << 16; }
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, static_cast<uint16_t>(v));
  Put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

// A header of a zip archive: where it lies, its name, and where its extra field lies.
struct Header {
  size_t at, extraAt, extraLength, dataAt;
  uint32_t compressedSize;
  std::string name;
};

// The local (signature 50 4B 03 04) headers of bytes, found by a walk from the first one,
// or the central ones (50 4B 01 02), from where the end record says the directory starts.
std::vector<Header> Headers(const std::string& bytes, bool central) {
  std::vector<Header> found;
  size_t at = bytes.find(std::string("PK\x03\x04", 4));
  if (central) {
    size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    at = end == std::string::npos ? end : Get32(bytes, end + 16);
  }
  while (at != std::string::npos && at + 46 <= bytes.size()) {
    // The walk stops at anything but a header, so a damaged size ends it early.
    uint32_t signature = Get32(bytes, at);
    if (signature == 0x04034B50) {
      size_t nameLength = Get16(bytes, at + 26), extraLength = Get16(bytes, at + 28);
      Header h{at, at + 30 + nameLength, extraLength, at + 30 + nameLength + extraLength,
               Get32(bytes, at + 18), bytes.substr(at + 30, nameLength)};
      if (!central) found.push_back(h);
      at = h.dataAt + h.compressedSize + ((Get16(bytes, at + 6) & 8) ? 16 : 0);
    } else if (signature == 0x02014B50) {
      size_t nameLength = Get16(bytes, at + 28), extraLength = Get16(bytes, at + 30),
             commentLength = Get16(bytes, at + 32);
      if (central) found.push_back({at, at + 46 + nameLength, extraLength, 0, Get32(bytes, at + 20),
                                    bytes.substr(at + 46, nameLength)});
      at += 46 + nameLength + extraLength + commentLength;
    } else {
      break;
    }
  }
  return found;
}

// Where the data of the AES record (extra block 0x9901) of a header lies.
size_t AesRecordAt(const std::string& bytes, const Header& h) {
  for (size_t at = h.extraAt; at + 4 <= h.extraAt + h.extraLength; at += 4 + Get16(bytes, at + 2))
    if (Get16(bytes, at) == 0x9901) return at + 4;
  return std::string::npos;
}

class AesEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.file("src/sub"));
    Put("readme.txt", "A small text file.\n");
    std::string text;
    for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + "\n";
    Put("sub/data.txt", text);  // compresses well, several pieces of 2048 bytes
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 70001; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    Put("sub/noise.bin", noise);  // stays stored in a deflated archive; odd length
    Put("empty", "");
  }

  void Put(const std::string& name, const std::string& bytes) {
    WriteFile(temp.file("src/" + name), bytes);
    files.push_back(name);
  }

  // Runs a shell command in the source folder.
  void InSource(const std::string& command) {
    CommandResult made = RunCapture("cd " + ShellQuote(temp.file("src")) + " && " + command);
    ASSERT_EQ(made.status, 0) << command << "\n" << made.output;
  }

  void PackZip(const std::string& zip) {
    CommandResult made = RunCapture(ShellQuote(MksfxPath()) + " -o " + ShellQuote(setup()) + " " + ShellQuote(zip));
    ASSERT_EQ(made.status, 0) << made.output;
  }

  // Runs the combined file unattended into out/, the line typed as the password.
  CommandResult Run(const std::string& typed = kPassword) {
    fs::remove_all(temp.file("out"));
    WriteFile(temp.file("input"), typed + "\n");
    return RunCapture("cd " + ShellQuote(temp.path()) + " && FERROX_UI=batch ./setup /AUTO " +
                      ShellQuote(temp.file("out")) + " < input");
  }

  void ExpectAllUnzipped(const std::vector<std::string>& names) {
    CommandResult run = Run();
    EXPECT_EQ(run.status, 0) << run.output;
    // Only the report and where the files went, nothing about a password.
    std::string end = " file(s) unzipped successfully\nFerrox Self-Extractor: Unzipped to " + temp.file("out") + "\n";
    EXPECT_EQ(run.output.rfind("Ferrox Self-Extractor: ", 0), 0u) << run.output;
    EXPECT_TRUE(run.output.size() > end.size() && run.output.compare(run.output.size() - end.size(), end.size(), end) == 0 &&
                std::count(run.output.begin(), run.output.end(), '\n') == 2)
        << run.output;
    for (const std::string& name : names)
      EXPECT_TRUE(ReadFile(temp.file("out/" + name)) == ReadFile(temp.file("src/" + name))) << name << " differs";
  }

  std::string setup() const { return temp.file("setup"); }
  std::string zip() const { return temp.file("in.zip"); }

  TempDir temp;
  std::vector<std::string> files;
};

struct ToolCase {
  const char* name;
  const char* command;  // run in src/, makes ../in.zip; PW stands for the password
  bool oneEntry;        // only readme.txt
};

class AesFromTools : public AesEntries, public ::testing::WithParamInterface<ToolCase> {};

// Every tool's AES archive is taken by mksfx as it is (flagsB bit 0 set) and unzipped by the
// stub, each file byte for byte.
TEST_P(AesFromTools, StubUnzipsEveryFile) {
  std::string command = GetParam().command;
  command.replace(command.find("PW"), 2, ShellQuote(kPassword));
  InSource(command);
  PackZip(zip());
  std::string bytes = ReadFile(setup());
  EXPECT_EQ(FindSfxHeader(bytes)->flagsB & 0x01, 0x01);
  bool anyAes = false;
  for (const Header& h : Headers(bytes, false)) anyAes |= Get16(bytes, h.at + 8) == 99;
  EXPECT_TRUE(anyAes) << "the tool wrote no AES entry";
  ExpectAllUnzipped(GetParam().oneEntry ? std::vector<std::string>{"readme.txt"} : files);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, AesFromTools,
    ::testing::Values(
        ToolCase{"sevenzip_aes128_deflated", "7zz a -tzip -bd -bso0 -mem=AES128 -pPW ../in.zip .", false},
        ToolCase{"sevenzip_aes192_stored", "7zz a -tzip -bd -bso0 -mem=AES192 -mx=0 -pPW ../in.zip .", false},
        ToolCase{"sevenzip_aes256_deflated", "7zz a -tzip -bd -bso0 -mem=AES256 -pPW ../in.zip .", false},
        ToolCase{"sevenzip_aes256_stored", "7zz a -tzip -bd -bso0 -mem=AES256 -mx=0 -pPW ../in.zip .", false},
        ToolCase{"sevenzip_one_entry", "7zz a -tzip -bd -bso0 -mem=AES256 -pPW ../in.zip readme.txt", true},
        ToolCase{"sevenzip_empty_file", "7zz a -tzip -bd -bso0 -mem=AES256 -pPW ../in.zip empty readme.txt", true},
        ToolCase{"bsdtar_aes128",
                 "bsdtar --format zip --options zip:encryption=aes128 --passphrase PW -cf ../in.zip .", false},
        ToolCase{"bsdtar_aes256",
                 "bsdtar --format zip --options zip:encryption=aes256 --passphrase PW -cf ../in.zip .", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The mksfx case packs the folder itself rather than a given zip.
class AesFromMksfx : public AesEntries {};

TEST_F(AesFromMksfx, PackedWithAPasswordTheStubUnzipsIt) {
  CommandResult made = RunCapture("cd " + ShellQuote(temp.file("src")) + " && " + ShellQuote(MksfxPath()) +
                                  " -o " + ShellQuote(setup()) + " --password " + ShellQuote(kPassword) +
                                  " readme.txt sub empty");
  ASSERT_EQ(made.status, 0) << made.output;
  std::string bytes = ReadFile(setup());
  for (const Header& h : Headers(bytes, false)) {
    if (h.name.back() != '/') {
      EXPECT_EQ(Get16(bytes, h.at + 8), 99) << h.name;
    }
  }
  ExpectAllUnzipped(files);
}

// An AE-1 entry keeps the CRC of its plain data and the stub checks it as well: one made
// from 7-Zip's entry by writing version 1 and the CRC into both headers unzips; with a
// CRC that does not fit it stops with the CRC message although the code fits.
TEST_F(AesEntries, AeOneEntryChecksTheCrcToo) {
  InSource("7zz a -tzip -bd -bso0 -mem=AES256 -p" + ShellQuote(kPassword) + " ../in.zip sub/data.txt");
  std::string text = ReadFile(temp.file("src/sub/data.txt"));
  uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  for (uint32_t written : {crc, crc ^ 0x10}) {
    std::string bytes = ReadFile(zip());
    for (bool central : {false, true}) {
      std::vector<Header> headers = Headers(bytes, central);
      ASSERT_EQ(headers.size(), 1u);
      size_t record = AesRecordAt(bytes, headers[0]);
      ASSERT_NE(record, std::string::npos);
      Put16(bytes, record, 1);  // vendor version AE-1
      Put32(bytes, headers[0].at + (central ? 16 : 14), written);
    }
    WriteFile(temp.file("ae1.zip"), bytes);
    PackZip(temp.file("ae1.zip"));
    CommandResult run = Run();
    if (written == crc) {
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_TRUE(ReadFile(temp.file("out/sub/data.txt")) == text);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.output.find("Bad CRC"), std::string::npos) << run.output;
    }
  }
}

// AES, traditional and plain entries in one archive, all opened by the one password.
TEST_F(AesEntries, MixedArchiveNeedsOnePassword) {
  std::string pw = ShellQuote(kPassword);
  InSource("7zz a -tzip -bd -bso0 -mem=AES256 -p" + pw + " ../in.zip sub/data.txt");
  InSource("7zz a -tzip -bd -bso0 -mem=ZipCrypto -p" + pw + " ../in.zip readme.txt");
  InSource("7zz a -tzip -bd -bso0 ../in.zip sub/noise.bin empty");
  PackZip(zip());
  std::string bytes = ReadFile(setup());
  int aes = 0, traditional = 0, plain = 0;
  for (const Header& h : Headers(bytes, false)) {
    bool encrypted = Get16(bytes, h.at + 6) & 1;
    (Get16(bytes, h.at + 8) == 99 ? aes : encrypted ? traditional : plain) += 1;
  }
  EXPECT_EQ(aes, 1);
  EXPECT_EQ(traditional, 1);
  EXPECT_EQ(plain, 2);
  ExpectAllUnzipped(files);
}

struct DamageCase {
  const char* name;
  const char* typed;    // the password line
  const char* message;  // expected in the output; BAD_CODE: the authentication message
};

class AesDamage : public AesEntries, public ::testing::WithParamInterface<DamageCase> {};

// 7-Zip's AES-256 archive of the one text file, damaged; the pass stops with a message and
// status 1 and the text never arrives whole.
TEST_P(AesDamage, StopsThePass) {
  const DamageCase& c = GetParam();
  std::string damage = c.name;
  // The cut entry is stored: the read error then comes from the byte source's copy, not
  // from inside the decoder, whose tables an unwind leaves to the end of the program.
  std::string level = damage == "cut" ? " -mx=0" : "";
  InSource("7zz a -tzip -bd -bso0 -mem=AES256" + level + " -p" + ShellQuote(kPassword) + " ../in.zip sub/data.txt");
  std::string bytes = ReadFile(zip());
  std::vector<Header> headers = Headers(bytes, false);
  ASSERT_EQ(headers.size(), 1u);
  const Header& h = headers[0];
  std::string packOptions;
  if (damage == "data") {
    bytes[h.dataAt + 18 + 5000] ^= 0x01;  // behind the 16-byte salt and the verifier
  } else if (damage == "code") {
    bytes[h.dataAt + h.compressedSize - 3] ^= 0x40;
  } else if (damage == "short_entry") {
    // A compressed size that cannot hold salt, verifier and code.
    Put32(bytes, h.at + 18, 20);
    std::vector<Header> central = Headers(bytes, true);
    ASSERT_EQ(central.size(), 1u);
    Put32(bytes, central[0].at + 20, 20);
  }
  WriteFile(zip(), bytes);
  if (damage == "short_entry") {
    // mksfx refuses such an entry; the stub is shown it behind mksfx's back.
    CommandResult made = RunCapture(ShellQuote(MksfxPath()) + " -o " + ShellQuote(setup()) + " " + ShellQuote(zip()));
    EXPECT_NE(made.status, 0);
    EXPECT_NE(made.output.find("salt, verifier and authentication code"), std::string::npos) << made.output;
    InSource("7zz a -tzip -bd -bso0 -mem=AES256 -p" + ShellQuote(kPassword) + " ../good.zip sub/data.txt");
    PackZip(temp.file("good.zip"));
    std::string combined = ReadFile(setup());
    std::vector<Header> local = Headers(combined, false);
    ASSERT_EQ(local.size(), 1u);
    Put32(combined, local[0].at + 18, 20);
    WriteFile(setup(), combined);
  } else if (damage == "cut") {
    // The file ends inside the entry's data (no end check to catch it first).
    CommandResult made = RunCapture(ShellQuote(MksfxPath()) + " --no-end-check -o " + ShellQuote(setup()) + " " +
                                    ShellQuote(zip()));
    ASSERT_EQ(made.status, 0) << made.output;
    std::string combined = ReadFile(setup());
    std::vector<Header> local = Headers(combined, false);
    ASSERT_EQ(local.size(), 1u);
    combined.resize(local[0].dataAt + local[0].compressedSize / 2);
    WriteFile(setup(), combined);
  } else {
    PackZip(zip());
  }
  CommandResult run = Run(c.typed);
  EXPECT_EQ(run.status, 1) << run.output;
  std::string message = c.message;
  if (message == "BAD_CODE") message = kBadCode + temp.file("out/sub/data.txt") + kBadCodeEnd;
  EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
  // A wrong code with intact data leaves the file as decoded, as a wrong CRC does.
  if (damage != "code") {
    EXPECT_FALSE(ReadFile(temp.file("out/sub/data.txt")) == ReadFile(temp.file("src/sub/data.txt")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, AesDamage,
    ::testing::Values(
        DamageCase{"wrong_password", "not it", "Ferrox Self-Extractor: Incorrect password specified"},
        DamageCase{"no_password", "", "no password was given"},
        DamageCase{"data", kPassword, "BAD_CODE"},
        DamageCase{"code", kPassword, "BAD_CODE"},
        DamageCase{"short_entry", kPassword, "Ferrox Self-Extractor: Invalid ZIP header."},
        DamageCase{"cut", kPassword, "Ferrox Self-Extractor: Error reading "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
