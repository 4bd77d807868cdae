// LoadConfig on handmade configuration blocks: the strings as stored, and every block the
// building tool could not have written refused with the header-corrupt text.
#include <zlib.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "fileio/file_io.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"
#include "support/scoped_seam.h"
#include "support/sfx_file.h"
#include "support/raw_deflate.h"
#include "support/temp_dir.h"

namespace {

constexpr size_t STUB_SIZE = 500;


std::string Strings(const std::string& a, const std::string& b, const std::string& c,
                    const std::string& d) {
  return a + '\0' + b + '\0' + c + '\0' + d + '\0';
}

std::string Noise(size_t size) {
  std::string noise(size, '\0');
  uint32_t state = 99;
  for (char& c : noise) {
    state = state * 1664525 + 1013904223;
    c = static_cast<char>(state >> 24);
  }
  return noise;
}

struct ConfigCase {
  const char* name;
  std::string strings;  // before compression
  int level;            // zlib level; 0 stores the bytes as they are
  bool accepted;
  std::string folder, command;  // the start-up text is the fourth string
};

const ConfigCase configCases[] = {
    {"dot_folder", Strings(".", "", "", ""), 9, true, ".", ""},
    {"empty_intro", Strings("/opt/app", "setup", "", ""), 9, true, "/opt/app", "setup"},
    {"third_string_any_content", Strings("f", "c", std::string(900, 'z'), "i"),
     9, true, "f", "c"},
    {"third_string_binary", Strings("f", "c", std::string("\x01\xff\x80\x7f", 4), "intro"), 9, true,
     "f", "c"},
    {"fields_full", Strings(std::string(261, 'a'), std::string(99, 'b'), "", std::string(513, 'c')),
     9, true, std::string(261, 'a'), std::string(99, 'b')},
    {"folder_too_long", Strings(std::string(262, 'a'), "", "", ""), 9, false, "", ""},
    {"command_too_long", Strings("", std::string(100, 'b'), "", ""), 9, false, "", ""},
    {"intro_too_long", Strings("", "", "", std::string(514, 'c')), 9, false, "", ""},
    {"strings_not_ended", std::string(1500, 'q'), 9, false, "", ""},
    {"fourth_string_missing", Strings("f", "c", std::string(995, 'z'), "").substr(0, 1000) +
                                  std::string(10, 'z'), 9, false, "", ""},
    {"block_over_1000_bytes", Noise(1100), 0, false, "", ""},
};

void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class LoadConfigTest : public ::testing::TestWithParam<ConfigCase> {
 protected:
  void SetUp() override { seam->answerMessageBox = [](const MessageBoxCall&) { return IDOK; }; }
  void TearDown() override {
    FreeStub();  // the working buffers and the program's own file
    for (void* block : {static_cast<void*>(sfx.messageBlock), static_cast<void*>(sfx.introText)})
      if (block) LocalFree(block);
    sfx = SfxState{};
    volatile SfxHeader& header = StubHeaderData();
    header.archiveStart = 0;
    header.configOffset = 0;
  }

  // A stub followed by the block, with no checks of stub or archive.
  int Start(const std::string& block, uint32_t configOffset = STUB_SIZE) {
    WriteFile(dir.file("run.sfx"), FakeStub(STUB_SIZE, {100}) + block);
    return StartWith(block, configOffset);
  }
  // The header set for a block at configOffset in the file run.sfx as it stands.
  int StartWith(const std::string& block, uint32_t configOffset) {
    volatile SfxHeader& header = StubHeaderData();
    header.stubCrc = 0;
    header.endRecordOffset = 0;
    header.configOffset = configOffset;
    header.archiveStart = static_cast<uint32_t>(configOffset + block.size());
    lstrcpy(sfx.selfPath, dir.file("run.sfx").c_str());
    return Catch(sfx.unwindPoint, [] { InitStub(); });
  }

  TempDir dir;
  ScopedSeam seam;
};

TEST_P(LoadConfigTest, StringsOrRefusal) {
  const ConfigCase& c = GetParam();
  std::string block = c.level ? RawDeflate(c.strings, c.level) : c.strings;
  if (c.level == 0) {
    // A stored block: its header, then the bytes as they are.
    uint16_t size = static_cast<uint16_t>(block.size());
    block = std::string{'\x01', static_cast<char>(size & 0xFF), static_cast<char>(size >> 8),
                        static_cast<char>(~size & 0xFF), static_cast<char>(~size >> 8 & 0xFF)} +
            block;
  }
  int code = Start(block);
  if (!c.accepted) {
    EXPECT_EQ(code, 2);
    ASSERT_EQ(seam->messageBoxes.size(), 1u);
    EXPECT_EQ(seam->messageBoxes[0].text, headerCorruptText);
    return;
  }
  ASSERT_EQ(code, 0) << (seam->messageBoxes.empty() ? "" : seam->messageBoxes[0].text);
  EXPECT_EQ(sfx.targetFolder, c.folder);
  EXPECT_EQ(sfx.command, c.command);
  std::string intro = c.strings.substr(c.strings.rfind('\0', c.strings.size() - 2) + 1);
  intro.pop_back();
  if (intro.empty()) {
    EXPECT_EQ(sfx.introText, nullptr);
  } else {
    ASSERT_NE(sfx.introText, nullptr);
    EXPECT_EQ(std::string(sfx.introText), intro);
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, LoadConfigTest, ::testing::ValuesIn(configCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadConfigTest, BlockBeyondTheEndOfTheFileIsHeaderCorrupt) {
  EXPECT_EQ(Start(RawDeflate(Strings(".", "", "", ""), 9), STUB_SIZE + 100), 2);
  ASSERT_EQ(seam->messageBoxes.size(), 1u);
  EXPECT_EQ(seam->messageBoxes[0].text, headerCorruptText);
}

// The offset counts from the start of the file and is unsigned: a block behind 2 GiB (a
// hole in a sparse file before it) is read like any other.
TEST_F(LoadConfigTest, BlockBeyondTwoGibIsRead) {
  std::string block = RawDeflate(Strings("far", "run", "", ""), 9);
  constexpr uint32_t BLOCK_AT = 0x80000010;
  if (!WriteSparseFile(dir.file("run.sfx"), BLOCK_AT + block.size(),
                       {{0, FakeStub(STUB_SIZE, {100})}, {BLOCK_AT, block}}))
    GTEST_SKIP() << "the file system here stores holes as data";
  ASSERT_EQ(StartWith(block, BLOCK_AT), 0) << seam->messageBoxes[0].text;
  EXPECT_STREQ(sfx.targetFolder, "far");
  EXPECT_STREQ(sfx.command, "run");
}

}  // namespace
