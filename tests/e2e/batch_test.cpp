// The combined file made by mksfx, run with the batch front end: the switches, the
// author's defaults, the start-up text, the command, passwords and damaged files. What
// happened is read from the files, the lines the batch front end prints for each message
// box, and the exit status: 0 for a pass that ran to its end, 1 for a failed or cancelled
// one, the command's own status once it was started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "spine/message_data.h"
#include "support/case_name.h"
#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kReadme = "A small text file.\nIts second line.\n";
const std::string kMarker = "MIDDLE-OF-THE-DATA";

std::string Data() {
  std::string data;
  for (int i = 0; i < 20000; ++i) data += "line " + std::to_string(i * 7919 % 10007) + "\n";
  return data.substr(0, data.size() / 2) + kMarker + data.substr(data.size() / 2);
}

// text as a Python bytes literal.
std::string PythonText(const std::string& text) {
  std::string out = "b'";
  for (unsigned char c : text) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += hex;
  }
  return out + "'";
}

class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.file("src/sub"));
    fs::create_directories(temp.file("tmp"));
    WriteFile(temp.file("src/readme.txt"), kReadme);
    WriteFile(temp.file("src/sub/data.txt"), Data());
    // A date the stub must give back: zip stores it, the stub sets it on the written file.
    ASSERT_EQ(RunCommand("touch -t 202001021234.56 " + ShellQuote(temp.file("src/readme.txt"))), 0);
  }

  // Zips the source files with Info-ZIP (level is its option: -0 stores) and packs the
  // archive into the combined file with the given mksfx options.
  void Pack(const std::string& options, const std::string& level = "-6") {
    ASSERT_EQ(RunCommand("cd " + ShellQuote(temp.file("src")) + " && zip -q -r -D " + level +
                         " ../in.zip ."),
              0);
    CommandResult made = RunCapture(ShellQuote(MksfxPath()) + " -o " + ShellQuote(setup()) + " " +
                                    options + " " + ShellQuote(temp.file("in.zip")));
    ASSERT_EQ(made.status, 0) << made.output;
  }

  // Packs the entries (name and contents, as bytes) that Python's zipfile writes, as they
  // stand, into the combined file.
  void PackEntries(const std::vector<std::pair<std::string, std::string>>& entries,
                   const std::string& options = "") {
    std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
    for (const auto& [name, data] : entries)
      script += "z.writestr(zipfile.ZipInfo(" + PythonText(name) + ".decode('latin-1')), " + PythonText(data) + ")\n";
    script += "z.close()\n";
    WriteFile(temp.file("entries.py"), script);
    ASSERT_EQ(RunCommand("python3 " + ShellQuote(temp.file("entries.py")) + " " + ShellQuote(temp.file("in.zip"))), 0);
    CommandResult made = RunCapture(ShellQuote(MksfxPath()) + " -o " + ShellQuote(setup()) + " " + options + " " +
                                    ShellQuote(temp.file("in.zip")));
    ASSERT_EQ(made.status, 0) << made.output;
  }

  // Runs the combined file from the temporary folder as a script would.
  CommandResult Run(const std::string& arguments, const std::string& input = "") {
    WriteFile(temp.file("input"), input);
    return RunCapture("cd " + ShellQuote(temp.path()) + " && FERROX_UI=batch TEMP=" +
                      ShellQuote(temp.file("tmp")) + " ./setup " + arguments + " < input");
  }

  std::string setup() const { return temp.file("setup"); }

  // Both files are there with their contents, and the text file with its date.
  void ExpectExtracted(const std::string& folder) {
    EXPECT_EQ(ReadFile(folder + "/readme.txt"), kReadme);
    EXPECT_TRUE(ReadFile(folder + "/sub/data.txt") == Data()) << folder << "/sub/data.txt differs";
    struct stat original{}, written{};
    ASSERT_EQ(stat(temp.file("src/readme.txt").c_str(), &original), 0);
    ASSERT_EQ(stat((folder + "/readme.txt").c_str(), &written), 0);
    EXPECT_EQ(written.st_mtime, original.st_mtime);
  }

  void ExpectNothingExtracted(const std::string& folder) {
    EXPECT_FALSE(fs::exists(folder + "/readme.txt"));
    EXPECT_FALSE(fs::exists(folder + "/sub/data.txt"));
  }

  TempDir temp;
};

constexpr char kSuccessLine[] = "Ferrox Self-Extractor: 2 file(s) unzipped successfully";

struct ModeCase {
  const char* name;
  const char* options;    // mksfx options besides the folder
  const char* arguments;  // on the stub's command line; FOLDER stands for the target
};

class BatchModes : public BatchRun, public ::testing::WithParamInterface<ModeCase> {};

// Unattended runs close without a box; a waiting dialog is "pressed" by the batch user
// and reports the count in its box. Either way every file arrives, and batch ends with the
// count and the folder.
TEST_P(BatchModes, ExtractsIntoTheFolder) {
  const ModeCase& c = GetParam();
  std::string folder = temp.file("out");
  std::string arguments = c.arguments;
  size_t at = arguments.find("FOLDER");
  if (at != std::string::npos) arguments.replace(at, 6, ShellQuote(folder));
  Pack(std::string(c.options) + " --folder " + ShellQuote(folder));
  CommandResult run = Run(arguments);
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectExtracted(folder);
  // The report, whether a box showed it or the unattended run says it at the end, and on
  // the line after it where the files went.
  EXPECT_EQ(run.output, std::string(kSuccessLine) + "\nFerrox Self-Extractor: Unzipped to " + folder + "\n");
}

INSTANTIATE_TEST_SUITE_P(Switches, BatchModes,
                         ::testing::Values(ModeCase{"waiting", "", ""},
                                           ModeCase{"auto", "", "/AUTO"},
                                           ModeCase{"auto_folder", "", "-auto FOLDER"},
                                           ModeCase{"author_auto", "--auto", ""},
                                           ModeCase{"author_auto_noauto", "--auto", "/NOAUTO"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ArgumentCase {
  const char* what;
  const char* folder;     // below the temporary folder
  const char* arguments;  // as typed in the shell; FOLDER stands for the folder's path
};

class BatchArguments : public BatchRun, public ::testing::WithParamInterface<ArgumentCase> {};

// The switch and its folder as one word (a script's "$opts"), or a folder the user quoted
// inside the word: the files go to that folder, not to one named with a stray quote nor
// to TEMP.
TEST_P(BatchArguments, UnzipIntoTheFolderAsTyped) {
  const ArgumentCase& c = GetParam();
  std::string folder = temp.file(c.folder);
  std::string arguments = c.arguments;
  arguments.replace(arguments.find("FOLDER"), 6, folder);
  Pack("");
  CommandResult run = Run(arguments);
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectExtracted(folder);
  ExpectNothingExtracted(temp.file("tmp"));
  EXPECT_FALSE(fs::exists(folder + "\""));
}

INSTANTIATE_TEST_SUITE_P(
    Words, BatchArguments,
    ::testing::Values(ArgumentCase{"switch_and_folder_in_one_word", "x", "'/AUTO FOLDER'"},
                      ArgumentCase{"folder_quoted_inside_the_word", "my dir",
                                   "/AUTO '\"FOLDER\"'"}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.what); });

// /AUTO names the folder over the configured one.
TEST_F(BatchRun, AutoWithAFolder) {
  Pack("--folder " + ShellQuote(temp.file("configured")));
  std::string folder = temp.file("my folder");
  CommandResult run = Run("/AUTO \"" + folder + "\"");
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectExtracted(folder);
  ExpectNothingExtracted(temp.file("configured"));
}

// The author's unattended default with overwriting sends the files to TEMP, whatever
// folder was configured or named.
TEST_F(BatchRun, AuthorDefaultWithOverwriteUsesTemp) {
  Pack("--auto --overwrite --folder " + ShellQuote(temp.file("configured")));
  CommandResult run = Run("/AUTO " + ShellQuote(temp.file("named")));
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectExtracted(temp.file("tmp"));
  ExpectNothingExtracted(temp.file("configured"));
  ExpectNothingExtracted(temp.file("named"));
}

TEST_F(BatchRun, StartupTextComesFirst) {
  Pack("--intro 'Hello from the author.' --folder " + ShellQuote(temp.file("out")));
  CommandResult run = Run("/AUTO");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.rfind("Ferrox Self-Extractor: Hello from the author.", 0), 0u) << run.output;
  ExpectExtracted(temp.file("out"));
}

// The command starts once the pass is done, with the target folder current: the file it
// makes lands there. The stub waits for it and ends with its status.
TEST_F(BatchRun, CommandRunsInTheTargetFolderAndItsStatusIsPassedOn) {
  std::string folder = temp.file("out");
  Pack("--run 'sh -c \"touch command-ran; exit 3\"' --folder " + ShellQuote(folder));
  CommandResult run = Run("/AUTO");
  EXPECT_EQ(run.status, 3) << run.output;
  ExpectExtracted(folder);
  EXPECT_TRUE(fs::exists(folder + "/command-ran")) << "the stub ended before its command";
  EXPECT_FALSE(fs::exists(temp.file("command-ran")));
}

// The archive's own script is named with "./": it runs from the target folder, with what
// it writes on standard output passed through.
TEST_F(BatchRun, ScriptOfTheArchiveRunsWithItsOutputAndStatus) {
  WriteFile(temp.file("src/setup.sh"), "echo \"installed from $(pwd)\"\nexit 0\n");
  std::string folder = temp.file("out");
  Pack("--run 'sh ./setup.sh' --folder " + ShellQuote(folder));
  CommandResult run = Run("/AUTO");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("installed from " + folder), std::string::npos) << run.output;
}

// A program named like the command's first word, planted in the target folder before the
// run (as another user could in a shared folder), is not what runs: the name is looked up
// on PATH alone.
TEST_F(BatchRun, ProgramPlantedInTheTargetFolderIsNotRun) {
  std::string folder = temp.file("out");
  fs::create_directories(folder);
  WriteFile(folder + "/sh", "#!/bin/sh\ntouch " + ShellQuote(temp.file("planted-ran")) + "\n");
  fs::permissions(folder + "/sh", fs::perms::owner_all);
  Pack("--run 'sh -c \"exit 5\"' --folder " + ShellQuote(folder));
  CommandResult run = Run("/AUTO");
  EXPECT_EQ(run.status, 5) << run.output;
  EXPECT_FALSE(fs::exists(temp.file("planted-ran")));
}

// A command that cannot be started is reported, and the run counts as failed.
TEST_F(BatchRun, CommandThatCannotStartFailsTheRun) {
  std::string folder = temp.file("out");
  Pack("--no-run-check --run './no-such-script arg' --folder " + ShellQuote(folder));
  CommandResult run = Run("/AUTO");
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectExtracted(folder);
  EXPECT_NE(run.output.find("Ferrox Self-Extractor: Error 2 running command ./no-such-script arg"),
            std::string::npos)
      << run.output;
}

struct PasswordCase {
  const char* name;
  const char* input;    // standard input: the typed line, or nothing (Cancel)
  bool extracted;
  const char* message;  // a line expected in the output, or ""
  int status;
};

class BatchPasswords : public BatchRun, public ::testing::WithParamInterface<PasswordCase> {};

// The packed files are encrypted; the password dialog reads its line from standard input.
TEST_P(BatchPasswords, ReadsThePasswordFromInput) {
  const PasswordCase& c = GetParam();
  std::string folder = temp.file("out");
  CommandResult made = RunCapture(ShellQuote(MksfxPath()) + " -o " + ShellQuote(setup()) +
                                  " --password secret --folder " + ShellQuote(folder) + " " +
                                  ShellQuote(temp.file("src/readme.txt")) + " " +
                                  ShellQuote(temp.file("src/sub")));
  ASSERT_EQ(made.status, 0) << made.output;
  CommandResult run = Run("/AUTO", c.input);
  EXPECT_EQ(run.status, c.status) << run.output;
  if (c.extracted) {
    EXPECT_EQ(ReadFile(folder + "/readme.txt"), kReadme);
    EXPECT_TRUE(ReadFile(folder + "/sub/data.txt") == Data()) << "sub/data.txt differs";
  } else {
    ExpectNothingExtracted(folder);
  }
  EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("secret"), std::string::npos) << "the password was shown";
}

INSTANTIATE_TEST_SUITE_P(
    Typed, BatchPasswords,
    ::testing::Values(PasswordCase{"right", "secret\n", true, "", 0},
                      PasswordCase{"wrong", "wrong\n", false,
                                   "Ferrox Self-Extractor: Incorrect password specified", 1},
                      PasswordCase{"none", "", false,
                                   "Ferrox Self-Extractor - Password: no password was given "
                                   "(end of input)\n",
                                   1}),
    [](const auto& info) { return std::string(info.param.name); });

// '*' and '?' in entry names are plain characters: a file "abc" does not make "a*" exist
// (no question about it), and a folder "dX" does not stand for "d?".
TEST_F(BatchRun, StarAndQuestionMarkAreNotPatterns) {
  std::string folder = temp.file("out");
  fs::create_directories(folder + "/dX");
  WriteFile(folder + "/abc", "someone's abc");
  WriteFile(folder + "/dX/f.txt", "someone's f");
  PackEntries({{"a*", "star"}, {"d?/f.txt", "question"}});
  CommandResult run = Run("/AUTO " + ShellQuote(folder));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("already exists"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(folder + "/a*"), "star");
  EXPECT_EQ(ReadFile(folder + "/d?/f.txt"), "question");
  EXPECT_EQ(ReadFile(folder + "/abc"), "someone's abc");
  EXPECT_EQ(ReadFile(folder + "/dX/f.txt"), "someone's f");
}

// Names that would leave the folder or name no file are passed over, each with one line
// that says so; nothing is written outside, nothing merged with a folder, and the other
// entries arrive.
TEST_F(BatchRun, UnsafeNamesArePassedOverWithALineEach) {
  std::string folder = temp.file("out");
  PackEntries({{"s\\..\\..\\x", "backslashes"}, {"", "empty"}, {".", "dot"}, {"s/.", "s-dot"},
               {"../up.txt", "up"}, {"s/ok.txt", "fine"}});
  CommandResult run = Run("/AUTO " + ShellQuote(folder));
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* shown : {"s/../../x", "", ".", "s/.", "../up.txt"})
    EXPECT_NE(run.output.find(std::string("Ferrox Self-Extractor: File \"") + shown +
                              "\" has an unsafe name.  Skipping ...\n"),
              std::string::npos)
        << shown << "\n" << run.output;
  EXPECT_EQ(run.output.find("ok.txt"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(folder + "/s/ok.txt"), "fine");
  std::vector<std::string> below;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    below.push_back(entry.path().string().substr(folder.size()));
  EXPECT_EQ(below.size(), 2u) << "more than s and s/ok.txt";
  for (const char* outside : {"x", "up.txt", "tmp/x"}) EXPECT_FALSE(fs::exists(temp.file(outside))) << outside;
  EXPECT_FALSE(fs::exists(temp.path() + "/../x"));
}

// A combined file reaching past 2 GiB, in a sparse file: the packed archive lies behind an
// entry that is passed over without a question (its name climbs out of the folder) and
// whose stored size is the hole before it, so the end record lies beyond 2 GiB too. The
// start-up check finds the end record there and every file arrives; the one line is the
// entry passed over.
TEST_F(BatchRun, ArchivePastTwoGibUnzips) {
  std::string folder = temp.file("out");
  Pack("--folder " + ShellQuote(folder));
  std::string bytes = ReadFile(setup());
  SfxFileHeader header = *FindSfxHeader(bytes);
  std::string head = bytes.substr(0, header.archiveStart);
  std::string archive = bytes.substr(header.archiveStart);
  auto put32 = [](std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
  };

  constexpr uint32_t HOLE = 0x80000000;
  std::string passed("PK\x03\x04\x14\x00", 6);
  passed += std::string(24, '\0');  // up to the name: flags to extra field length
  put32(passed, 18, HOLE);  // compressed size
  put32(passed, 22, HOLE);  // uncompressed size
  passed[26] = 7;           // name length
  passed += "../hole";
  uint64_t archiveAt = head.size() + passed.size() + uint64_t{HOLE};
  uint64_t endRecord = archiveAt + (header.endRecordOffset - header.archiveStart);
  ASSERT_LT(endRecord, uint64_t{1} << 32);
  put32(head, header.at + 20, static_cast<uint32_t>(endRecord));
  put32(head, header.at + 8, StubCrcOf(head, header.archiveStart, header.at + 8));
  if (!WriteSparseFile(setup(), archiveAt + archive.size(), {{0, head + passed}, {archiveAt, archive}}))
    GTEST_SKIP() << "the file system here stores holes as data";
  ASSERT_EQ(chmod(setup().c_str(), 0755), 0);

  CommandResult run = Run("/AUTO");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Ferrox Self-Extractor: File \"../hole\" has an unsafe name.  Skipping ...\n" +
                            std::string(kSuccessLine) + "\nFerrox Self-Extractor: Unzipped to " + folder + "\n");
  ExpectExtracted(folder);
}

struct DamageCase {
  const char* name;
  const char* message;  // the start of the stop box's text
};

class BatchDamage : public BatchRun, public ::testing::WithParamInterface<DamageCase> {};

// A damaged file is reported in one line and ends the program, with status 1.
TEST_P(BatchDamage, ReportsAndEnds) {
  const DamageCase& c = GetParam();
  std::string folder = temp.file("out");
  Pack("--folder " + ShellQuote(folder), "-0");
  std::string bytes = ReadFile(setup());
  std::string damage = c.name;
  if (damage == "data") {
    size_t at = bytes.find(kMarker);
    ASSERT_NE(at, std::string::npos);
    bytes[at] ^= 0x01;
  } else if (damage == "size") {
    // data.txt's local header says 10 bytes: the stream holds far more.
    size_t at = bytes.find("sub/data.txt");
    while (at != std::string::npos && bytes.compare(at - 30, 4, "PK\x03\x04", 4) != 0)
      at = bytes.find("sub/data.txt", at + 1);
    ASSERT_NE(at, std::string::npos);
    std::string ten("\x0a\0\0\0", 4);
    bytes.replace(at - 30 + 22, 4, ten);
  } else if (damage == "truncated") {
    bytes.resize(bytes.size() - 40);
  } else {
    // A byte of the stub's own compressed texts: the check covers it and nothing reads it
    // before the check. (Any byte of the program would do for the check, but one that the
    // start of the program uses, in its code or in a runtime's data, makes it misbehave
    // before the check can speak.)
    std::string texts(reinterpret_cast<const char*>(messageStream), messageStreamLength);
    size_t at = bytes.find(texts);
    ASSERT_NE(at, std::string::npos);
    bytes[at + texts.size() / 2] ^= 0x01;
  }
  WriteFile(setup(), bytes);
  CommandResult run = Run("/AUTO");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(std::string("Ferrox Self-Extractor: ") + c.message),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(folder + "/sub/data.txt") && ReadFile(folder + "/sub/data.txt") == Data());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BatchDamage,
    ::testing::Values(DamageCase{"data", "ZIP damaged: file "},
                      DamageCase{"size", "Zip file is damaged, truncated, or has been changed"},
                      DamageCase{"truncated", "Zip file is damaged, truncated, or has been changed"},
                      DamageCase{"stub", "Ferrox Self-Extractor header corrupt."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
