// sfxstub-static where no C library is: a chroot holding nothing but the self-extracting
// file (and /proc, from which a program on Linux learns its own path). The dynamic stub
// cannot even start there, which shows that nothing of the host's C library is in reach.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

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

}  // namespace
