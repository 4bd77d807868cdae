// sfxstub-static where no C library is: a chroot holding nothing but the self-extracting
// file (and /proc, from which a program on Linux learns its own path). The dynamic stub
// cannot even start there, which shows that nothing of the host's C library is in reach.
// Without /proc as well, the stub finds its file from the name it was started under.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "support/case_name.h"

#include "release/release_support.h"
#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs program (a path inside root) in a chroot of root, with /proc mounted in a mount
// namespace of its own, so that the mount ends with the run.
CommandResult RunInChroot(const std::string& root, const std::string& program, const std::string& arguments) {
  std::string inside = "mount -t proc proc " + ShellQuote(root + "/proc") + " && exec chroot " +
                       ShellQuote(root) + " " + program + " " + arguments;
  return RunCapture("FERROX_UI=batch unshare --mount sh -c " + ShellQuote(inside) + " < /dev/null");
}

class EmptyChroot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "chroot and mount need root; not run as root";
    if (RunCommand("unshare --mount true 2>/dev/null") != 0)
      GTEST_SKIP() << "no mount namespace to be had here (unshare --mount failed)";
    fs::create_directories(root() + "/proc");
    payload.Write(temp.file("payload"));
    ASSERT_EQ(RunCommand("cd " + ShellQuote(payload.folder) + " && zip -q -r ../in.zip ."), 0);
  }

  void Make(const std::string& name, const std::string& options) {
    CommandResult made = RunCapture(ShellQuote(MksfxPath()) + " -o " + ShellQuote(root() + "/" + name) +
                                    " " + options + " " + ShellQuote(temp.file("in.zip")));
    ASSERT_EQ(made.status, 0) << made.output;
  }

  std::string root() const { return temp.file("root"); }

  TempDir temp;
  Payload payload;
};

TEST_F(EmptyChroot, StaticStubExtractsThereAndTheDynamicOneCannotStart) {
  Make("setup", "--static");
  Make("setup-dynamic", "");
  // Nothing but the two files and the empty mount point.
  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(root())) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  ASSERT_EQ(entries, (std::vector<std::string>{"proc", "setup", "setup-dynamic"}));

  CommandResult run = RunInChroot(root(), "/setup", "/AUTO /out");
  EXPECT_EQ(run.status, 0) << run.output;
  payload.ExpectIn(root() + "/out");

  CommandResult dynamic = RunInChroot(root(), "/setup-dynamic", "/AUTO /out-dynamic");
  EXPECT_EQ(dynamic.status, 127) << dynamic.output;  // chroot: the loader is not found
  EXPECT_FALSE(fs::exists(root() + "/out-dynamic"));
}

// A chroot with no /proc in it: the stub is started there by a small Python program, which
// chooses the name it is started under (argv[0]) as freely as any caller can.
class ChrootWithoutProc : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "chroot needs root; not run as root";
    fs::create_directories(root() + "/tools");
    payload.Write(temp.file("payload"));
    ASSERT_EQ(RunCommand("cd " + ShellQuote(payload.folder) + " && zip -q -r ../in.zip ."), 0);
    WriteFile(temp.file("start.py"),
              "import os, sys\n"
              "root, folder, program, path = sys.argv[1:5]\n"
              "os.chroot(root)\n"
              "os.chdir(folder)\n"
              "os.execve(program, sys.argv[5:], {'FERROX_UI': 'batch', 'PATH': path})\n");
  }

  void Make(const std::string& name, const std::string& zip) {
    CommandResult made =
        RunCapture(ShellQuote(MksfxPath()) + " --static -o " + ShellQuote(root() + name) + " " + ShellQuote(zip));
    ASSERT_EQ(made.status, 0) << made.output;
  }

  // Runs program (inside the chroot) from folder, under the name argv0, with PATH path.
  CommandResult Start(const std::string& folder, const std::string& program, const std::string& path,
                      const std::string& argv0, const std::string& arguments) {
    return RunCapture("python3 " + ShellQuote(temp.file("start.py")) + " " + ShellQuote(root()) + " " +
                      ShellQuote(folder) + " " + ShellQuote(program) + " " + ShellQuote(path) + " " +
                      ShellQuote(argv0) + " " + arguments + " < /dev/null");
  }

  std::string root() const { return temp.file("root"); }

  TempDir temp;
  Payload payload;
};

struct NoProcCase {
  const char* what;
  const char* folder;   // current folder at start
  const char* program;  // the file run
  const char* path;     // PATH
  const char* argv0;    // the name it is started under
  bool extracts;        // false: the name leads to another file, or none
};

void PrintTo(const NoProcCase& c, std::ostream* out) { *out << c.what; }

class StartedWithoutProc : public ChrootWithoutProc, public ::testing::WithParamInterface<NoProcCase> {};

TEST_P(StartedWithoutProc, FindsItsOwnFileFromItsName) {
  const NoProcCase& c = GetParam();
  Make("/setup", temp.file("in.zip"));
  fs::copy_file(root() + "/setup", root() + "/tools/setup");
  // Another self-extracting file of the same stub, with an archive of another size.
  WriteFile(temp.file("other.txt"), "another archive");
  ASSERT_EQ(RunCommand("cd " + ShellQuote(temp.path()) + " && zip -q other.zip other.txt"), 0);
  Make("/other", temp.file("other.zip"));
  ASSERT_FALSE(fs::exists(root() + "/proc"));

  CommandResult run = Start(c.folder, c.program, c.path, c.argv0, "/AUTO /out");
  if (c.extracts) {
    EXPECT_EQ(run.status, 0) << run.output;
    payload.ExpectIn(root() + "/out");
  } else {
    // The file found under that name is not the one running: the check of the stub's own
    // image over it fails, as for a damaged file.
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("header corrupt"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(root() + "/out"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, StartedWithoutProc,
    ::testing::Values(
        NoProcCase{"absolute", "/", "/setup", "/missing", "/setup", true},
        NoProcCase{"relative", "/tools", "./setup", "/missing", "./setup", true},
        NoProcCase{"relative_up", "/tools", "../setup", "/missing", "../setup", true},
        NoProcCase{"on_path", "/", "/tools/setup", "/missing:/tools", "setup", true},
        NoProcCase{"empty_path_entry", "/tools", "/tools/setup", "/missing::/bin", "setup", true},
        NoProcCase{"name_of_another_file", "/", "/setup", "/missing", "/other", false},
        NoProcCase{"name_of_nothing", "/", "/setup", "/missing", "/missing/setup", false},
        NoProcCase{"bare_name_not_on_path", "/tools", "/tools/setup", "/missing", "setup", false}),
    [](const ::testing::TestParamInfo<NoProcCase>& info) { return WordsName(info.param.what); });

// An archive that holds a file of the stub's own name, extracted into the stub's folder:
// without /proc/self/maps the own file is still known to be in use, and is left alone.
TEST_F(ChrootWithoutProc, OwnFileInTheTargetIsInUse) {
  fs::create_directories(temp.file("self"));
  WriteFile(temp.file("self/setup"), "would replace the running program");
  WriteFile(temp.file("self/beside.txt"), "extracted");
  ASSERT_EQ(RunCommand("cd " + ShellQuote(temp.file("self")) + " && zip -q ../self.zip setup beside.txt"), 0);
  Make("/setup", temp.file("self.zip"));
  std::string before = ReadFile(root() + "/setup");

  // Found on PATH, so that the file found is compared with the one asked about by identity.
  CommandResult run = Start("/", "/setup", "/missing:/", "setup", "/AUTO /");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("File /setup is in use by the system.  Skipping ..."), std::string::npos)
      << run.output;
  EXPECT_TRUE(ReadFile(root() + "/setup") == before) << "the running program was overwritten";
  EXPECT_EQ(ReadFile(root() + "/beside.txt"), "extracted");
}

}  // namespace
