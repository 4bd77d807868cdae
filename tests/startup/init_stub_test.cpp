// InitStub in-process on combined files written by mksfx: every start-up failure shows its
// one stop box without owner and unwinds; an intact file loads texts and configuration.
#include <zlib.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/file_io.h"
#include "spine/fatal.h"
#include "spine/message_data.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"
#include "support/scoped_seam.h"
#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

constexpr size_t STUB_SIZE = 3000;
constexpr size_t HEADER_AT = 1000;

// The fields as the loader would have placed them in the stub's data.
void LoadHeader(const SfxFileHeader& h) {
  volatile SfxHeader& header = StubHeaderData();
  header.stubCrc = h.stubCrc;
  header.archiveStart = h.archiveStart;
  header.configOffset = h.configOffset;
  header.endRecordOffset = h.endRecordOffset;
  header.totalSize = h.totalSize;
  header.flagsA = h.flagsA;
  header.flagsB = h.flagsB;
}

class InitStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seam->answerMessageBox = [](const MessageBoxCall&) { return IDOK; };
    std::filesystem::create_directories(dir.file("data"));
    WriteFile(dir.file("data/a.txt"), "hello\n");
  }

  void TearDown() override {
    FreeStub();  // the working buffers and the program's own file
    for (void* block : {static_cast<void*>(sfx.messageBlock), static_cast<void*>(sfx.introText)})
      if (block) LocalFree(block);
    sfx = SfxState{};
    LoadHeader(SfxFileHeader{});
  }

  // mksfx with the stand-in stub; the combined file's bytes.
  std::string Build(const std::string& arguments, const std::string& stub) {
    WriteFile(dir.file("stub"), stub);
    CommandResult result = RunCapture("cd " + ShellQuote(dir.path()) + " && " +
                                      ShellQuote(MksfxPath()) + " -o out.sfx --stub stub " +
                                      arguments + " data");
    EXPECT_EQ(result.status, 0) << result.output;
    return ReadFile(dir.file("out.sfx"));
  }
  std::string Build(const std::string& arguments = "") {
    return Build(arguments, FakeStub(STUB_SIZE, {HEADER_AT}));
  }

  // Writes bytes as the program's own file, loads its header, runs InitStub; the unwind code.
  int Start(const std::string& bytes) {
    WriteFile(dir.file("run.sfx"), bytes);
    std::optional<SfxFileHeader> header = FindSfxHeader(bytes);
    EXPECT_TRUE(header);
    if (header) LoadHeader(*header);
    return StartAs(dir.file("run.sfx"));
  }
  int StartAs(const std::string& path) {
    lstrcpy(sfx.selfPath, path.c_str());
    return Catch(sfx.unwindPoint, [] { InitStub(); });
  }

  // The one stop box of a failed start.
  void ExpectStopBox(int code, const std::string& text) {
    EXPECT_EQ(code, 2);
    seam.ExpectOneStopBox(text);
  }
  void ExpectStarted(int code) {
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(seam->messageBoxes.empty()) << seam->messageBoxes[0].text;
  }

  TempDir dir;
  ScopedSeam seam;
};

std::string Truncated(std::string bytes, size_t length) { return bytes.substr(0, length); }

TEST_F(InitStubTest, IntactFileLoadsTextsAndConfiguration) {
  std::string combined = Build("--folder . --run notes.txt --intro Welcome");
  ExpectStarted(Start(combined));
  EXPECT_NE(sfx.archiveFile, 0);
  EXPECT_TRUE(sfx.decodeWindow && sfx.inputBuffer && sfx.outputBuffer);
  EXPECT_STREQ(MessageText(MSG_UNZIP_ABORTED), "Unzip Aborted");
  EXPECT_STREQ(MessageText(MSG_TEMP_SUBFOLDER), "/TEMP") << "the OEM separator shows as '/'";
  EXPECT_STREQ(sfx.targetFolder, ".");
  EXPECT_STREQ(sfx.command, "notes.txt");
  ASSERT_NE(sfx.introText, nullptr);
  EXPECT_STREQ(sfx.introText, "Welcome");

  // The dialog template behind the texts is left as it was compressed.
  z_stream z{};
  inflateInit2(&z, -15);
  std::string data(4096, '\0');
  z.next_in = const_cast<Bytef*>(messageStream);
  z.avail_in = messageStreamLength;
  z.next_out = reinterpret_cast<Bytef*>(data.data());
  z.avail_out = static_cast<uInt>(data.size());
  inflate(&z, Z_FINISH);
  data.resize(z.total_out);
  inflateEnd(&z);
  EXPECT_EQ(std::string(MessageText(MSG_MAIN_TEMPLATE), 344), data.substr(messageOffsets[MSG_MAIN_TEMPLATE]));
}

TEST_F(InitStubTest, NoConfigurationLeavesFolderCommandAndIntroEmpty) {
  std::string combined = Build();
  ASSERT_EQ(FindSfxHeader(combined)->configOffset, 0u);
  ExpectStarted(Start(combined));
  EXPECT_STREQ(sfx.targetFolder, "");
  EXPECT_STREQ(sfx.command, "");
  EXPECT_EQ(sfx.introText, nullptr);
}

// One changed byte before the archive, wherever it is, fails the stub check.
struct Damage {
  const char* name;
  size_t (*offset)(const SfxFileHeader& header);
};

const Damage damages[] = {
    {"stub_code", [](const SfxFileHeader&) -> size_t { return 10; }},
    {"header_field", [](const SfxFileHeader& h) -> size_t { return h.at + 24; }},
    {"spare_bytes", [](const SfxFileHeader& h) -> size_t { return h.at + 40; }},
    {"config_block", [](const SfxFileHeader& h) -> size_t { return h.configOffset + 1; }},
    {"last_byte_before_archive", [](const SfxFileHeader& h) -> size_t { return h.archiveStart - 1; }},
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamageTest : public InitStubTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamageTest, FailsTheStubCheck) {
  std::string combined = Build("--intro Welcome");
  combined[GetParam().offset(*FindSfxHeader(combined))] ^= 0x20;
  ExpectStopBox(Start(combined), headerCorruptText);
}

INSTANTIATE_TEST_SUITE_P(Bytes, DamageTest, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InitStubTest, DamageGoesUnnoticedWithoutAStubCrc) {
  std::string combined = Build("--no-stub-crc");
  combined[10] ^= 0x20;
  combined[FindSfxHeader(combined)->archiveStart - 1] ^= 0x20;
  ExpectStarted(Start(combined));
}

TEST_F(InitStubTest, ChangeInsideTheArchiveIsNotTheStubChecksBusiness) {
  std::string combined = Build();
  combined[FindSfxHeader(combined)->archiveStart + 40] ^= 0x20;
  ExpectStarted(Start(combined));
}

TEST_F(InitStubTest, FileCutBeforeTheArchiveFailsTheStubCheck) {
  std::string combined = Build();
  ExpectStopBox(Start(Truncated(combined, FindSfxHeader(combined)->archiveStart - 1)),
                headerCorruptText);
}

// A file cut behind the archive start: caught by the end check when it is on.
struct Cut {
  const char* name;
  const char* options;
  size_t (*length)(const SfxFileHeader& header);  // what is left of the file
  bool caught;
};

const Cut cuts[] = {
    {"inside_end_record", "", [](const SfxFileHeader& h) -> size_t { return h.endRecordOffset + 2; }, true},
    {"before_end_record", "", [](const SfxFileHeader& h) -> size_t { return h.archiveStart + 50; }, true},
    {"without_end_check", "--no-end-check",
     [](const SfxFileHeader& h) -> size_t { return h.archiveStart + 50; }, false},
};

void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.name; }

class CutTest : public InitStubTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(CutTest, EndRecordCheck) {
  std::string combined = Build(GetParam().options);
  int code = Start(Truncated(combined, GetParam().length(*FindSfxHeader(combined))));
  if (GetParam().caught) {
    ExpectStopBox(code, MessageText(MSG_ARCHIVE_DAMAGED));
  } else {
    ExpectStarted(code);
  }
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutTest, ::testing::ValuesIn(cuts),
                         [](const auto& info) { return std::string(info.param.name); });

// The archive's tail moved behind a hole of gigabytes (a sparse file), so that its end
// record lies at offset at, with the header saying so and its CRC made anew: what mksfx
// writes for an archive that large. False when holes would cost disk here.
class FarEndRecordTest : public InitStubTest {
 protected:
  bool StartWithEndRecordAt(uint32_t at) {
    std::string combined = Build();
    SfxFileHeader header = *FindSfxHeader(combined);
    std::string head = combined.substr(0, header.endRecordOffset);
    std::string tail = combined.substr(header.endRecordOffset);
    for (int i = 0; i < 4; ++i) head[header.at + 20 + i] = static_cast<char>(at >> (8 * i));
    uint32_t crc = StubCrcOf(head, header.archiveStart, header.at + 8);
    for (int i = 0; i < 4; ++i) head[header.at + 8 + i] = static_cast<char>(crc >> (8 * i));
    std::string path = dir.file("far.sfx");
    if (!WriteSparseFile(path, uint64_t{at} + tail.size(), {{0, head}, {at, tail}})) return false;
    LoadHeader(*FindSfxHeader(head));
    code = StartAs(path);
    return true;
  }
  int code = -1;
};

class FarEndRecordAt : public FarEndRecordTest, public ::testing::WithParamInterface<uint32_t> {};

// Offsets from the start are unsigned: every offset that fits the field is reachable.
TEST_P(FarEndRecordAt, IsFound) {
  if (!StartWithEndRecordAt(GetParam())) GTEST_SKIP() << "the file system here stores holes as data";
  ExpectStarted(code);
}

INSTANTIATE_TEST_SUITE_P(Offsets, FarEndRecordAt, ::testing::Values(0x80000000u, 0xFFFFFFFFu),
                         [](const auto& info) {
                           return info.param == 0x80000000u ? std::string("two_gib")
                                                            : std::string("last_offset");
                         });

// A refused seek is caught even where its result, -1, reads like the offset asked for.
TEST_F(FarEndRecordTest, RefusedSeekToTheLastOffsetIsCaught) {
  seam.AnswerDos([](DosRegs& regs) {
    if (regs.ax != 0x4200 || regs.cx != 0xFFFF || regs.dx != 0xFFFF) return false;
    regs.carry = true;
    regs.ax = 1;
    return true;
  });
  if (!StartWithEndRecordAt(0xFFFFFFFF)) GTEST_SKIP() << "the file system here stores holes as data";
  ExpectStopBox(code, MessageText(MSG_ARCHIVE_DAMAGED));
}

TEST_F(InitStubTest, OtherBytesAtTheEndRecordAreCaught) {
  std::string combined = Build();
  combined.replace(FindSfxHeader(combined)->endRecordOffset, 4, "PK\x03\x04");
  int code = Start(combined);
  ExpectStopBox(code, MessageText(MSG_ARCHIVE_DAMAGED));
}

TEST_F(InitStubTest, FirstOfTwoSignaturesCounts) {
  // The second copy has non-zero bytes where its CRC field lies: zeroing that copy
  // instead of the first gives a different CRC.
  std::string combined = Build("", FakeStub(STUB_SIZE, {HEADER_AT, 2000}));
  ASSERT_EQ(FindSfxHeader(combined)->at, HEADER_AT);
  ExpectStarted(Start(combined));
}

// Stubs larger than one piece: the signature or the CRC field across a piece boundary,
// and an archive start above 65535.
class LargeStubTest : public InitStubTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LargeStubTest, IntactPassesAndLastByteCounts) {
  std::string combined = Build("", FakeStub(70000, {GetParam()}));
  std::optional<SfxFileHeader> header = FindSfxHeader(combined);
  ASSERT_EQ(header->at, GetParam());
  ASSERT_GT(header->archiveStart, 65535u);
  ExpectStarted(Start(combined));
  TearDown();
  seam->messageBoxes.clear();
  combined[header->archiveStart - 1] ^= 0x01;
  ExpectStopBox(Start(combined), headerCorruptText);
}

INSTANTIATE_TEST_SUITE_P(SignatureAt, LargeStubTest,
                         ::testing::Values(100, 16374 /* CRC field across */,
                                           16381 /* signature across */, 32765, 60000),
                         [](const auto& info) { return "signature_at_" + std::to_string(info.param); });

// A header whose length cannot hold the signature, or that covers nothing.
class ShortImageTest : public InitStubTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ShortImageTest, IsHeaderCorrupt) {
  std::string combined = Build();
  WriteFile(dir.file("run.sfx"), combined);
  SfxFileHeader header = *FindSfxHeader(combined);
  header.archiveStart = GetParam();
  header.stubCrc = 0x12345678;
  LoadHeader(header);
  ExpectStopBox(StartAs(dir.file("run.sfx")), headerCorruptText);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortImageTest, ::testing::Values(0u, 5u, 7u),
                         [](const auto& info) { return "length_" + std::to_string(info.param); });

TEST_F(InitStubTest, MissingOwnFileIsHeaderCorrupt) {
  ExpectStopBox(StartAs(dir.file("nowhere.sfx")), headerCorruptText);
}

class AllocationTest : public InitStubTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(AllocationTest, FailureIsHeaderCorrupt) {
  std::string combined = Build();
  size_t failing = GetParam();
  seam->failAllocation = [failing](size_t size) { return size == failing; };
  ExpectStopBox(Start(combined), headerCorruptText);
}

INSTANTIATE_TEST_SUITE_P(Blocks, AllocationTest,
                         ::testing::Values(DECODE_WINDOW_SIZE, IO_BUFFER_SIZE, MESSAGE_BLOCK_SIZE),
                         [](const auto& info) {
                           return std::string(info.param == DECODE_WINDOW_SIZE ? "decode_window"
                                              : info.param == IO_BUFFER_SIZE   ? "io_buffers"
                                                                               : "message_block");
                         });

TEST(SfxStubBinaryTest, HoldsTheHeaderSignatureExactlyOnce) {
  std::string stub = ReadFile(SfxStubPath());
  ASSERT_FALSE(stub.empty());
  size_t first = stub.find(sfxSignature);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(stub.find(sfxSignature, first + 1), std::string::npos);
}

}  // namespace
