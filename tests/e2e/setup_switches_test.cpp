// The setup file's own switches in the batch front end, the command's arguments after
// "--", --cleanup, and mksfx's checks of --run and of its input. Archives are made by
// zip and mksfx during the test; standard output and standard error are kept apart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A script that records each argument it gets on a line of its own, and that it ran.
const char kRecorder[] = "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.txt\n";

struct Outcome {
  int status;
  std::string out, err;
};

class SetupSwitches : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.file("src/app"));
    fs::create_directories(temp.file("tmp"));
    WriteFile(temp.file("src/app/readme.txt"), "read me\n");
    WriteFile(temp.file("src/app/setup.sh"), kRecorder);
    ASSERT_EQ(chmod(temp.file("src/app/setup.sh").c_str(), 0755), 0);
    ASSERT_EQ(RunCommand("touch -t 202001021234.56 " + ShellQuote(temp.file("src/app/readme.txt"))), 0);
  }

  // Packs src (with zip, the folder's contents) with the options; the result of mksfx.
  CommandResult Pack(const std::string& options) {
    EXPECT_EQ(RunCommand("cd " + ShellQuote(temp.file("src")) + " && rm -f ../in.zip && zip -q -r ../in.zip ."), 0);
    return RunCapture(ShellQuote(MksfxPath()) + " -o " + ShellQuote(temp.file("setup")) + " " + options + " " +
                      ShellQuote(temp.file("in.zip")));
  }

  Outcome Run(const std::string& arguments) {
    int status = RunCommand("cd " + ShellQuote(temp.path()) + " && FERROX_UI=batch TEMP=" +
                            ShellQuote(temp.file("tmp")) + " ./setup " + arguments +
                            " </dev/null >out.txt 2>err.txt");
    return {status, ReadFile(temp.file("out.txt")), ReadFile(temp.file("err.txt"))};
  }

  std::string out() const { return temp.file("out"); }
  bool Unzipped() const { return fs::exists(out() + "/app/readme.txt") || fs::exists(temp.file("tmp/app")); }
  bool CommandRan() const { return fs::exists(out() + "/args.txt"); }

  TempDir temp;
};

// Help, list and test, in each of their spellings: their report on standard output, the
// status, and nothing unzipped or run, also where the author made the file unattended.
struct ReportCase {
  const char* name;
  const char* arguments;
  const char* expected;  // a line the report holds
};

class SetupReports : public SetupSwitches, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(SetupReports, ReportOnStandardOutputAndUnzipNothing) {
  const ReportCase& c = GetParam();
  ASSERT_EQ(Pack("--auto --folder " + ShellQuote(out()) + " --run ./app/setup.sh").status, 0);
  Outcome run = Run(c.arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(Unzipped()) << "a report unzipped the files";
  EXPECT_FALSE(CommandRan()) << "a report ran the command";
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SetupReports,
    ::testing::Values(
        ReportCase{"help", "--help", "Usage: setup [/AUTO [folder]"},
        ReportCase{"h", "-h", "Then runs: ./app/setup.sh"},
        ReportCase{"question_mark", "'/?'", "Unattended: unzips at once"},
        ReportCase{"slash_help_any_case", "/Help", "  --list          list the files"},
        ReportCase{"help_names_the_folder", "--HELP", "Unzips into: "},
        ReportCase{"list", "--list", "         8  2020-01-02 12:34  app/readme.txt"},
        ReportCase{"slash_list", "/LIST", "\n2 file(s), "},
        ReportCase{"list_after_auto", "/AUTO --list", "Then runs: ./app/setup.sh"},
        ReportCase{"test", "--test", "2 file(s) OK"},
        ReportCase{"check", "--check", "2 file(s) OK"},
        ReportCase{"slash_test", "/test", "2 file(s) OK"}),
    [](const auto& info) { return std::string(info.param.name); });

// The list gives every file with its size and date, the count and total, where the files
// would go and the command, in that order.
TEST_F(SetupSwitches, ListShowsTheEntriesTheCountAndTheCommand) {
  ASSERT_EQ(Pack("--folder " + ShellQuote(out()) + " --run './app/setup.sh --x'").status, 0);
  Outcome run = Run("--list");
  EXPECT_EQ(run.status, 0);
  std::string size = std::to_string(fs::file_size(temp.file("src/app/setup.sh")));
  // The entries in the archive's order, which zip takes from the folder as the file system
  // gives it; then the count, the total, the folder and the command.
  std::string readme = "         8  2020-01-02 12:34  app/readme.txt\n";
  std::string setup = std::string(10 - size.size(), ' ') + size + "  ";
  std::string tail = "2 file(s), " + std::to_string(8 + std::stoi(size)) + " bytes\nUnzips into: " + out() +
                     "\nThen runs: ./app/setup.sh --x\n";
  size_t firstEnd = run.out.find('\n');
  ASSERT_NE(firstEnd, std::string::npos) << run.out;
  size_t secondEnd = run.out.find('\n', firstEnd + 1);
  ASSERT_NE(secondEnd, std::string::npos) << run.out;
  std::string first = run.out.substr(0, firstEnd + 1);
  std::string second = run.out.substr(firstEnd + 1, secondEnd - firstEnd);
  if (first != readme) std::swap(first, second);
  EXPECT_EQ(first, readme) << run.out;
  EXPECT_EQ(second.rfind(setup, 0), 0u) << run.out;
  EXPECT_NE(second.find("  app/setup.sh\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(secondEnd + 1), tail) << run.out;
}

// A damaged entry fails the test as it would fail the pass, and nothing is written.
TEST_F(SetupSwitches, TestFindsADamagedEntryAndWritesNothing) {
  // Text that compresses little, so that its compressed data are long.
  std::string text;
  for (uint32_t x = 1; text.size() < 200000; x = x * 1103515245 + 12345) text += static_cast<char>('a' + (x >> 16) % 26);
  WriteFile(temp.file("src/app/big.txt"), text);
  ASSERT_EQ(Pack("--no-end-check --no-stub-crc --folder " + ShellQuote(out())).status, 0);
  std::string bytes = ReadFile(temp.file("setup"));
  size_t name = bytes.find("app/big.txt");  // the local header's name: its data follow
  ASSERT_NE(name, std::string::npos);
  bytes[name + 5000] = static_cast<char>(bytes[name + 5000] ^ 0x55);
  WriteFile(temp.file("setup"), bytes);
  Outcome run = Run("--test");
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out.find("file(s) OK"), std::string::npos) << run.out;
  EXPECT_FALSE(run.err.empty());
  EXPECT_FALSE(fs::exists(out())) << "the test wrote files";
}

// An encrypted archive's test asks for the password as a pass does: the right one passes,
// a wrong one fails with the pass's message.
TEST_F(SetupSwitches, TestAsksForThePassword) {
  ASSERT_EQ(RunCommand("cd " + ShellQuote(temp.file("src")) + " && zip -q -r -P secret ../enc.zip ."), 0);
  ASSERT_EQ(RunCapture(ShellQuote(MksfxPath()) + " -o " + ShellQuote(temp.file("setup")) + " --folder " +
                       ShellQuote(out()) + " " + ShellQuote(temp.file("enc.zip")))
                .status,
            0);
  int status = RunCommand("cd " + ShellQuote(temp.path()) +
                          " && echo secret | FERROX_UI=batch ./setup --test >out.txt 2>err.txt");
  EXPECT_EQ(status, 0) << ReadFile(temp.file("err.txt"));
  EXPECT_EQ(ReadFile(temp.file("out.txt")), "2 file(s) OK\n");
  status = RunCommand("cd " + ShellQuote(temp.path()) +
                      " && echo wrong | FERROX_UI=batch ./setup --test >out.txt 2>err.txt");
  EXPECT_EQ(status, 1);
  EXPECT_NE(ReadFile(temp.file("err.txt")).find("Incorrect password specified"), std::string::npos);
  EXPECT_FALSE(fs::exists(out()));
}

// Two dashes and a name the file does not know: the usage on standard error, status 2,
// nothing unzipped; unknown '/' and '-' switches are left to the classic parse, which
// ignores them.
TEST_F(SetupSwitches, UnknownSwitches) {
  ASSERT_EQ(Pack("--auto --folder " + ShellQuote(out()) + " --run ./app/setup.sh").status, 0);
  for (const char* arguments : {"--target /tmp/x", "--quiet", "/AUTO --Frobnicate"}) {
    Outcome run = Run(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
    EXPECT_NE(run.err.find("unknown switch --"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: setup"), std::string::npos) << run.err;
    EXPECT_FALSE(Unzipped()) << arguments;
  }
  Outcome run = Run("/S -q");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Unzipped());
  EXPECT_TRUE(CommandRan());
}

// --norun unzips and does not run the command, wherever it stands.
TEST_F(SetupSwitches, NoRunUnzipsWithoutTheCommand) {
  ASSERT_EQ(Pack("--folder " + ShellQuote(out()) + " --run ./app/setup.sh").status, 0);
  for (const char* arguments : {"/AUTO --norun", "--NOEXEC /AUTO", "/norun"}) {
    fs::remove_all(out());
    Outcome run = Run(arguments);
    EXPECT_EQ(run.status, 0) << arguments << run.err;
    EXPECT_TRUE(fs::exists(out() + "/app/readme.txt")) << arguments;
    EXPECT_FALSE(CommandRan()) << arguments;
  }
  // /AUTO's folder before and after the switch.
  Outcome run = Run("/AUTO " + ShellQuote(temp.file("other dir")) + " --norun");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(temp.file("other dir/app/readme.txt"))) << run.err;
  EXPECT_NE(run.err.find("Unzipped to " + temp.file("other dir") + "\n"), std::string::npos) << run.err;
}

// Words after "--" reach the author's command as arguments of their own, after the
// author's, whatever blanks, quotes and shell characters they hold.
TEST_F(SetupSwitches, ArgumentsAfterTwoDashesReachTheCommand) {
  ASSERT_EQ(Pack("--folder " + ShellQuote(out()) + " --run \"./app/setup.sh --prefix '/opt/two words'\"").status,
            0);
  Outcome run = Run("/AUTO -- 'two words' \"it's \\\"quoted\\\"\" '$HOME' '' 'a\\b' --list");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(out() + "/args.txt"),
            "[--prefix]\n[/opt/two words]\n[two words]\n[it's \"quoted\"]\n[$HOME]\n[]\n[a\\b]\n[--list]\n");
}

// Words after "--" that make the command line longer than any fixed line reach the
// command whole, the last one included.
TEST_F(SetupSwitches, LongArgumentsAfterTwoDashesReachTheCommandWhole) {
  ASSERT_EQ(Pack("--folder " + ShellQuote(out()) + " --run ./app/setup.sh").status, 0);
  std::string arguments = "/AUTO --", expected;
  for (int i = 0; i < 400; ++i) {
    std::string word = "word-" + std::to_string(i);
    if (i % 7 == 0) word += " and blanks";
    arguments += ' ';
    arguments += ShellQuote(word);
    expected += "[" + word + "]\n";
  }
  arguments += " --dry-run";
  expected += "[--dry-run]\n";
  ASSERT_GT(arguments.size(), 4000u);
  Outcome run = Run(arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(out() + "/args.txt"), expected);
}

// The command that cannot start: the message, and on the line after it the system's reason.
TEST_F(SetupSwitches, CommandThatCannotStartGivesTheReason) {
  ASSERT_EQ(Pack("--no-run-check --folder " + ShellQuote(out()) + " --run ./app/missing.sh").status, 0);
  Outcome run = Run("/AUTO");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Ferrox Self-Extractor: Error 2 running command ./app/missing.sh\n"
                         "Ferrox Self-Extractor: No such file or directory\n"),
            std::string::npos)
      << run.err;
  ASSERT_EQ(chmod(temp.file("src/app/setup.sh").c_str(), 0644), 0);
  ASSERT_EQ(Pack("--no-run-check --folder " + ShellQuote(out()) + " --run ./app/setup.sh").status, 0);
  run = Run("/AUTO");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Error 5 running command ./app/setup.sh\nFerrox Self-Extractor: Permission denied\n"),
            std::string::npos)
      << run.err;
}

// --cleanup: once the command has ended, the target holds what it held before, files
// that others planted there included; the command saw its files.
TEST_F(SetupSwitches, CleanupLeavesTheTargetAsItWas) {
  fs::create_directories(out() + "/app");
  WriteFile(out() + "/planted.txt", "someone else's\n");
  WriteFile(out() + "/app/theirs.txt", "also someone else's\n");
  ASSERT_EQ(Pack("--cleanup --overwrite --folder " + ShellQuote(out()) + " --run 'sh -c \"ls app > seen.txt\"'").status,
            0);
  Outcome run = Run("/AUTO");
  EXPECT_EQ(run.status, 0) << run.err;
  // What the command wrote is its own, not the pass's: it stays, and shows the files were there.
  std::string seen = ReadFile(out() + "/seen.txt");
  EXPECT_NE(seen.find("readme.txt"), std::string::npos) << seen;
  EXPECT_NE(seen.find("setup.sh"), std::string::npos) << seen;
  fs::remove(out() + "/seen.txt");
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(out())) left.push_back(entry.path().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{out() + "/app", out() + "/app/theirs.txt", out() + "/planted.txt"}));
  EXPECT_EQ(ReadFile(out() + "/planted.txt"), "someone else's\n");

  // Into a folder the pass makes, and into the private TEMP folder: nothing stays.
  fs::remove_all(out());
  ASSERT_EQ(Pack("--cleanup --folder " + ShellQuote(out() + "/new") + " --run 'sh -c \"exit 0\"'").status, 0);
  run = Run("/AUTO");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(out() + "/new")) << "the folder the pass made stays";
  fs::create_directories(temp.file("private-base"));
  ASSERT_EQ(Pack("--cleanup --run \"sh -c 'pwd > \\\"\\$TMPDIR/where\\\"'\"").status, 0);
  int status = RunCommand("cd " + ShellQuote(temp.path()) + " && env -u TEMP TMPDIR=" +
                          ShellQuote(temp.file("private-base")) + " FERROX_UI=batch ./setup /AUTO >/dev/null 2>&1");
  EXPECT_EQ(status, 0);
  std::string where = ReadFile(temp.file("private-base/where"));
  EXPECT_EQ(where.rfind(temp.file("private-base/ferrox-"), 0), 0u) << where;
  fs::remove(temp.file("private-base/where"));
  EXPECT_TRUE(fs::is_empty(temp.file("private-base"))) << "the private TEMP folder stays";
}

// Without --cleanup every file stays after the command.
TEST_F(SetupSwitches, WithoutCleanupTheFilesStay) {
  ASSERT_EQ(Pack("--folder " + ShellQuote(out()) + " --run ./app/setup.sh").status, 0);
  EXPECT_EQ(Run("/AUTO").status, 0);
  EXPECT_TRUE(fs::exists(out() + "/app/readme.txt"));
  EXPECT_TRUE(CommandRan());
}

// mksfx refuses a --run that names by path a file the archive lacks or cannot run, and an
// input without entries; it warns of a bare name that is also a top entry.
struct RefusalCase {
  const char* name;
  const char* run;
  const char* message;  // the whole line on standard error; empty: accepted
};

class RunChecks : public SetupSwitches, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RunChecks, RefuseWithOneLine) {
  const RefusalCase& c = GetParam();
  ASSERT_EQ(chmod(temp.file("src/app/readme.txt").c_str(), 0644), 0);
  CommandResult made = Pack(std::string("--run ") + ShellQuote(c.run));
  if (!*c.message) {
    EXPECT_EQ(made.status, 0) << made.output;
    EXPECT_EQ(made.output, "");
    return;
  }
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.output, std::string(c.message) + "\n");
  EXPECT_FALSE(fs::exists(temp.file("setup")));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RunChecks,
    ::testing::Values(
        RefusalCase{"folder_prefix_missing", "./setup.sh",
                    "mksfx: --run ./setup.sh: no such file in the archive; the archive has app/setup.sh; did you mean "
                    "--run ./app/setup.sh?"},
        RefusalCase{"rest_of_the_command_kept", "./setup.sh --prefix /opt",
                    "mksfx: --run ./setup.sh: no such file in the archive; the archive has app/setup.sh; did you mean "
                    "--run \"./app/setup.sh --prefix /opt\"?"},
        RefusalCase{"no_execute_bits", "./app/readme.txt",
                    "mksfx: --run ./app/readme.txt: app/readme.txt has no execute bits; chmod +x it, or name its "
                    "interpreter: --run \"sh ./app/readme.txt\""},
        RefusalCase{"entry_found", "./app/setup.sh 'a b'", ""},
        RefusalCase{"dot_components", "app/./setup.sh", ""},
        RefusalCase{"interpreter", "sh ./app/readme.txt", ""},
        RefusalCase{"absolute_program", "/bin/sh -c true", ""},
        RefusalCase{"backslash", "./app/setup.sh a\\ b",
                    "mksfx: --run: a backslash reaches the command as '/' on Linux; quote with '...' or \"...\" "
                    "instead"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupSwitches, NoRunCheckAndTheBareNameWarning) {
  CommandResult made = Pack("--no-run-check --run ./installed-elsewhere");
  EXPECT_EQ(made.status, 0) << made.output;
  // A bare name that is also a top entry: made, with one warning line.
  ASSERT_EQ(RunCommand("cd " + ShellQuote(temp.file("src/app")) + " && rm -f ../../top.zip && zip -q ../../top.zip setup.sh"),
            0);
  made = RunCapture(ShellQuote(MksfxPath()) + " -o " + ShellQuote(temp.file("top")) + " --run setup.sh " +
                    ShellQuote(temp.file("top.zip")));
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.output,
            "mksfx: warning: --run setup.sh runs the program setup.sh found on PATH, not the archive's; ./setup.sh "
            "runs the archive's own\n");
}

TEST_F(SetupSwitches, NothingToPack) {
  fs::create_directories(temp.file("empty"));
  CommandResult made = RunCapture("cd " + ShellQuote(temp.file("empty")) + " && " + ShellQuote(MksfxPath()) +
                                  " -o ../empty-setup .");
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.output, "mksfx: nothing to pack: the input gives no entries\n");
  EXPECT_FALSE(fs::exists(temp.file("empty-setup")));
  ASSERT_EQ(RunCommand("python3 -c 'import zipfile; zipfile.ZipFile(\"" + temp.file("none.zip") + "\", \"w\").close()'"),
            0);
  made = RunCapture(ShellQuote(MksfxPath()) + " -o " + ShellQuote(temp.file("none-setup")) + " " +
                    ShellQuote(temp.file("none.zip")));
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.output, "mksfx: nothing to pack: the input gives no entries\n");
}

// The flags of the header: off in a plain file, on with their options.
TEST_F(SetupSwitches, ArchiverButtonAndCleanupFlags) {
  ASSERT_EQ(Pack("").status, 0);
  auto plain = FindSfxHeader(ReadFile(temp.file("setup")));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->flagsA & 0x30, 0);
  ASSERT_EQ(Pack("--no-archiver-button --cleanup").status, 0);
  auto flagged = FindSfxHeader(ReadFile(temp.file("setup")));
  ASSERT_TRUE(flagged);
  EXPECT_EQ(flagged->flagsA & 0x30, 0x30);
}

}  // namespace
