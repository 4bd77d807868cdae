// How the pass reads entry names: UTF-8 by the flag or from Unix, code page 437 otherwise
// (this system's OEM code page, turned into UTF-8), control characters as '_'; folder
// entries make their folders. Archives come from real tools and from craft_zip.py (the
// DOS-made entries no tool on this system writes), used as they are, without mksfx, so
// that the stub's own reading is what is tested.
#include <filesystem>

#include "extract/pass_fixture.h"
#include "extract/zip_builder.h"
#include "spine/sfx_state.h"
#include "support/sfx_file.h"

namespace {

namespace fs = std::filesystem;

class EntryEncodings : public PassTest {
 protected:
  // Uses the archive at path as the program's own, with the end record where the header
  // of a combined file says it is.
  void UseWhole(const std::string& path) {
    std::string bytes = ReadFile(path);
    UseArchive(path);
    StubHeaderData().endRecordOffset = static_cast<uint32_t>(bytes.rfind("PK\x05\x06"));
  }
  void TearDown() override {
    StubHeaderData().endRecordOffset = 0;
    PassTest::TearDown();
  }
  std::string Craft(const std::string& kind) {
    std::string path = temp.file(kind + ".zip");
    EXPECT_EQ(RunCommand("python3 " + ShellQuote(SFX_SOURCE_DIR "/tests/tools/craft_zip.py") + " " +
                         kind + " " + ShellQuote(path)),
              0);
    return path;
  }
};

// Made on DOS: the name is code page 437, even when its bytes happen to be valid UTF-8;
// made on Unix, valid UTF-8 is UTF-8. Without the directory's word on who made an entry
// (no end record known) every unflagged name is read in code page 437.
TEST_F(EntryEncodings, MadeOnDecidesWhatAnUnflaggedNameIs) {
  std::string archive = Craft("made_on_dos_and_unix");
  UseWhole(archive);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(FilesBelow(target), (std::vector<std::string>{"Gr\u00f6\u00dfe.txt", "caf\u251c\u2310.txt",
                                                          "unix-caf\u00e9.txt"}));
  EXPECT_EQ(ReadFile(Out("Gr\u00f6\u00dfe.txt")), "dos 437\n");

  fs::remove_all(target);
  UseArchive(archive);
  StubHeaderData().endRecordOffset = 0;
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(FilesBelow(target), (std::vector<std::string>{"Gr\u00f6\u00dfe.txt", "caf\u251c\u2310.txt",
                                                          "unix-caf\u251c\u2310.txt"}));
}

// Info-ZIP's zip on Linux stores UTF-8 names without the flag (with -X without the Unicode
// Path block too), Python's zipfile flags them: both come out as their makers wrote them.
TEST_F(EntryEncodings, ToolsOnLinuxGiveTheirUtf8Names) {
  fs::create_directories(temp.file("src"));
  const std::string name = "caf\u00e9 \u65e5\u672c.txt";
  WriteFile(temp.file("src/" + name), "made here\n");
  std::string src = ShellQuote(temp.file("src"));
  for (const char* maker : {"zip -q -X", "zip -q", "python3 -m zipfile -c"}) {
    SCOPED_TRACE(maker);
    std::string zip = temp.file("tool.zip");
    fs::remove(zip);
    fs::remove_all(target);
    ASSERT_EQ(RunCommand("cd " + src + " && " + maker + " " + ShellQuote(zip) + " " + ShellQuote(name)), 0);
    UseWhole(zip);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(FilesBelow(target), std::vector<std::string>{name});
  }
}

// Every byte of the upper half of code page 437, as Python's codec reads it.
TEST_F(EntryEncodings, CodePage437IsReadAsPythonReadsIt) {
  std::string name;
  for (int c = 0x80; c <= 0xFF; ++c) name += static_cast<char>(c);
  std::string expected = temp.file("expected");
  ASSERT_EQ(RunCommand("python3 -c \"import sys; sys.stdout.buffer.write(bytes(range(128, 256))"
                       ".decode('cp437').encode())\" > " + ShellQuote(expected)),
            0);
  for (size_t half : {0, 64}) {  // two names of 64 characters, within the 260 bytes
    char buffer[ENTRY_NAME_SIZE];
    lstrcpy(buffer, name.substr(half, 64).c_str());
    ASSERT_TRUE(ZipNameToOem(buffer, sizeof buffer, FALSE));
    std::string all = ReadFile(expected);
    std::vector<size_t> starts;
    for (size_t i = 0; i < all.size(); ++i)
      if ((all[i] & 0xC0) != 0x80) starts.push_back(i);
    size_t from = starts[half], to = half + 64 < starts.size() ? starts[half + 64] : all.size();
    EXPECT_EQ(std::string(buffer), all.substr(from, to - from)) << "bytes from " << 0x80 + half;
  }
}

// A name of 250 box lines (750 bytes once turned into UTF-8) within the target folder makes a
// path of more than 259 characters: the pass ends with the too-long message, nothing written.
TEST_F(EntryEncodings, NameTooLongOnceDecodedEndsThePass) {
  UseArchiveBytes(BuildZip({{std::string(250, '\xC4'), "x"}}).bytes);
  EXPECT_EQ(Run(), 2);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0].rfind("Path too long: ", 0), 0u) << BoxTexts()[0];
  EXPECT_TRUE(FilesBelow(temp.path() + "/out").empty());
}

// Control characters become '_', in the file's name and in every question about it. Two
// names that then meet are not merged unasked: the second is asked about as an existing
// file even when overwriting without asking was chosen; No keeps the first.
TEST_F(EntryEncodings, ControlCharactersBecomeUnderscoresAndNeverMergeUnasked) {
  UseArchiveBytes(BuildZip({{"a\x01" "b.txt", "first"}, {"a\x1F" "b.txt", "second"},
                            {"tab\there.txt", "tab"}, {"d\x7F/e.txt", "del"}}).bytes);
  sfx.overwriteAll = 1;
  answer = [](const MessageBoxCall&) { return IDNO; };
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(FilesBelow(target), (std::vector<std::string>{"a_b.txt", "d_/e.txt", "tab_here.txt"}));
  EXPECT_EQ(ReadFile(Out("a_b.txt")), "first");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(10, Shown("a_b.txt"))});
  EXPECT_EQ(sfx.filesExtracted, 3);

  // Names without replaced characters are replaced without a question, as before.
  seam.messageBoxes.clear();
  UseArchiveBytes(BuildZip({{"a_b.txt", "plain"}}).bytes);
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(ReadFile(Out("a_b.txt")), "plain");
}

// A folder entry makes its folder, also when nothing else is in the archive, and nested
// ones with it; it is not counted. One that would leave the target folder makes nothing.
TEST_F(EntryEncodings, FolderEntriesMakeTheirFolders) {
  UseArchiveBytes(BuildZip({{"logs/", ""}, {"deep/er/", ""}, {"../up/", ""}, {"/", ""},
                            {"caf\x82/", ""}}).bytes);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(EverythingBelow(target), (std::vector<std::string>{"caf\u00e9", "deep", "deep/er", "logs"}));
  EXPECT_TRUE(fs::is_directory(Out("deep/er")));
  EXPECT_FALSE(fs::exists(temp.file("up")));
  EXPECT_EQ(sfx.filesExtracted, 0);
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
