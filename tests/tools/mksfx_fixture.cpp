// MksfxTest: the shared folder and checks of the mksfx tests.
#include "tools/mksfx_fixture.h"

#include <filesystem>

#include "tools/zip_records.h"

namespace fs = std::filesystem;

// Sets up a small tree and a filler stub in the test's own folder, then drives mksfx and the
// archive tools there through Shell. Build writes out.sfx and returns its bytes. The checks run
// the tools on out.sfx by name, while ExpectReadable also walks the bytes it is handed, so these
// must be the current content of that file.
void MksfxTest::SetUp() {
  WriteFile(dir.file("stub"), FakeStub(STUB_SIZE, {STUB_HEADER_AT}));
  fs::create_directories(dir.file("data/sub"));
  fs::create_directories(dir.file("data/emptydir"));
  WriteFile(dir.file("data/a.txt"), "hello\n");
  WriteFile(dir.file("data/empty"), "");
  std::string text;
  // The text stops at the first line that brings it to 100000 bytes or more, and is the same in
  // each run.
  for (int i = 0; text.size() < 100000; ++i)
    text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  WriteFile(dir.file("data/sub/b.txt"), text);
  // The unpacked total of the tree: 6 bytes of "hello\n", none for the empty file, and the text.
  dataSize = static_cast<uint32_t>(6 + text.size());
}

// The command goes in unquoted so that it can hold pipes and redirections; callers quote their own
// paths. Relative names such as out.sfx resolve in the test folder.
CommandResult MksfxTest::Shell(const std::string& command) {
  return RunCapture("cd " + ShellQuote(dir.path()) + " && " + command);
}

CommandResult MksfxTest::Mksfx(const std::string& arguments) {
  return Shell(ShellQuote(MksfxPath()) + " " + arguments);
}

std::string MksfxTest::Build(const std::string& arguments) {
  CommandResult result = Mksfx("-o out.sfx --stub stub " + arguments);
  // ASSERT_EQ cannot be used in a function that returns a value, so a failed build is recorded and
  // the test goes on.
  EXPECT_EQ(result.status, 0) << result.output;
  return ReadFile(dir.file("out.sfx"));
}

namespace {

// Whether out.sfx holds AES entries (method 99), which Info-ZIP's unzip cannot read.
bool HasAesEntries(const std::string& combined) {
  std::optional<SfxFileHeader> header = FindSfxHeader(combined);
  if (!header) return false;
  for (const WalkedEntry& entry : WalkCombinedFile(combined, header->archiveStart).entries)
    if (entry.method == 99) return true;
  return false;
}

}  // namespace

// The password joins the commands unquoted, so it must be a plain word to the shell.
void MksfxTest::ExpectReadable(const std::string& combined, const std::string& password) {
  std::string p = password.empty() ? "" : " -P " + password;
  if (!HasAesEntries(combined)) {
    CommandResult unzip = Shell("unzip" + p + " -t out.sfx");
    EXPECT_EQ(unzip.status, 0) << unzip.output;
    EXPECT_EQ(unzip.output.find("warning"), std::string::npos) << unzip.output;
  }
  CommandResult sevenZip = Shell("7zz t" + (password.empty() ? "" : " -p" + password) + " out.sfx");
  EXPECT_EQ(sevenZip.status, 0) << sevenZip.output;
  EXPECT_EQ(sevenZip.output.find("Warning"), std::string::npos) << sevenZip.output;

  std::optional<SfxFileHeader> header = FindSfxHeader(combined);
  // Stops here without a header, because the checks below dereference it.
  ASSERT_TRUE(header);
  EXPECT_EQ(header->at, STUB_HEADER_AT);
  Walk walk = WalkCombinedFile(combined, header->archiveStart);
  EXPECT_EQ(walk.error, "");
  EXPECT_EQ(header->endRecordOffset, walk.endRecordAt);
  // The CRC covers all bytes before the archive; its field follows the 8 signature bytes, at 1000
  // + 8 = 1008.
  EXPECT_EQ(header->stubCrc, StubCrcOf(combined, header->archiveStart, header->at + 8));
  // Only the first 1000 bytes can be compared, as mksfx fills in the record that starts there.
  EXPECT_EQ(combined.compare(0, STUB_HEADER_AT, ReadFile(dir.file("stub")), 0, STUB_HEADER_AT), 0)
      << "the stub before its header is copied unchanged";
}

// Extracts into x, so a second call in one test would meet the files of the first.
void MksfxTest::ExpectExtractsData(const std::string& password) {
  std::string p = password.empty() ? "" : " -P " + password;
  // AES entries are unzipped by bsdtar, which reads them; unzip cannot.
  CommandResult unzip = HasAesEntries(ReadFile(dir.file("out.sfx")))
                            ? Shell("mkdir -p x && bsdtar -x -C x --passphrase " + ShellQuote(password) + " -f out.sfx")
                            : Shell("unzip -q" + p + " out.sfx -d x");
  ASSERT_EQ(unzip.status, 0) << unzip.output;
  for (const char* name : {"data/a.txt", "data/empty", "data/sub/b.txt"})
    EXPECT_EQ(ReadFile(dir.file(std::string("x/") + name)), ReadFile(dir.file(name))) << name;
  // An empty folder has no content to compare, so its presence is checked by itself.
  EXPECT_TRUE(fs::is_directory(dir.file("x/data/emptydir")));
}

// A missing out.sfx would make the tools fail as well, so a successful Build has to come first.
void MksfxTest::ExpectRefused(const std::string& password) {
  EXPECT_NE(Shell("7zz t -p" + ShellQuote(password) + " out.sfx").status, 0);
  if (!HasAesEntries(ReadFile(dir.file("out.sfx")))) {
    EXPECT_NE(Shell("unzip -P " + ShellQuote(password) + " -t out.sfx").status, 0);
  }
}

// Here combined is a file name in the test folder, not the bytes. Standard input is /dev/null, so
// a read meets the end of input instead of waiting.
CommandResult MksfxTest::RunStub(const std::string& combined, const std::string& folder) {
  fs::create_directories(dir.file("tmp"));
  return Shell("FERROX_UI=batch TEMP=tmp ./" + ShellQuote(combined) + " /AUTO " +
               ShellQuote(dir.file(folder)) + " < /dev/null");
}
