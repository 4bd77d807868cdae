// WinExec: programs found on PATH or by their path, started without a shell, and the wait
// for them at the end; the core limit that held secrets leave to them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/posix/win_exec.h"
#include "support/scoped_seam.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void WriteScript(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
}

class WinExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    cwd = here;
    const char* path = getenv("PATH");
    savedPath = path ? path : "";
    // Each argument on a line, written under a temporary name and moved into place.
    fs::create_directories(dir.file("bin"));
    fs::create_directories(dir.file("work/rel"));
    script = "for a in \"$@\"; do echo \"[$a]\"; done > \"$OUT.part\"; mv \"$OUT.part\" \"$OUT\"\n";
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    posix::WaitForStartedPrograms();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
  }
  void PutOnPath(const std::string& before) { setenv("PATH", (before + savedPath).c_str(), 1); }
  TempDir dir;
  std::string cwd, savedPath, script;
};

// A name without '/' is looked up on PATH alone: a program of that name planted in the
// current folder (the target folder, perhaps a shared one) is never run, nor one that an
// empty or relative PATH entry would name. Quoted arguments arrive as one word each.
TEST_F(WinExecTest, NameWithoutSlashIsFoundOnPathNeverInTheCurrentFolder) {
  WriteScript(dir.file("work/tool"), "OUT=" + dir.file("here") + "\n" + script);
  WriteScript(dir.file("work/rel/tool"), "OUT=" + dir.file("here") + "\n" + script);
  WriteScript(dir.file("bin/tool"), "OUT=" + dir.file("path") + "\n" + script);
  ASSERT_EQ(chdir(dir.file("work").c_str()), 0);
  PutOnPath(":.:rel:" + dir.file("bin") + ":");
  EXPECT_GE(WinExec("tool \"two words\" plain  \"\"", SW_SHOWNORMAL), 32u);
  EXPECT_EQ(posix::WaitForStartedPrograms(), 0);
  EXPECT_EQ(ReadFile(dir.file("path")), "[two words]\n[plain]\n[]\n");
  EXPECT_FALSE(fs::exists(dir.file("here")));
  // Named with its folder, the program below the current folder runs.
  EXPECT_EQ(WinExec("rel/tool", SW_SHOWNORMAL), 33u);
  EXPECT_EQ(posix::WaitForStartedPrograms(), 0);
  EXPECT_TRUE(fs::exists(dir.file("here")));
  // Only in the current folder: not found at all.
  fs::remove(dir.file("here"));
  fs::remove(dir.file("bin/tool"));
  EXPECT_EQ(WinExec("tool", SW_SHOWNORMAL), 2u);
  EXPECT_EQ(posix::WaitForStartedPrograms(), -1);
  EXPECT_FALSE(fs::exists(dir.file("here")));
}

// A name with '/' is taken relative to the current folder: the archive's own script.
TEST_F(WinExecTest, NameWithSlashIsRelativeToTheCurrentFolder) {
  WriteScript(dir.file("work/install.sh"), "OUT=" + dir.file("here") + "\n" + script);
  WriteScript(dir.file("bin/install.sh"), "OUT=" + dir.file("path") + "\n" + script);
  ASSERT_EQ(chdir(dir.file("work").c_str()), 0);
  PutOnPath(dir.file("bin") + ":");
  EXPECT_EQ(WinExec("./install.sh x", SW_SHOWNORMAL), 33u);
  EXPECT_EQ(posix::WaitForStartedPrograms(), 0);
  EXPECT_EQ(ReadFile(dir.file("here")), "[x]\n");
  EXPECT_FALSE(fs::exists(dir.file("path")));
  // Without the "./" the same name is looked for on PATH only.
  EXPECT_EQ(WinExec("install.sh y", SW_SHOWNORMAL), 33u);
  EXPECT_EQ(posix::WaitForStartedPrograms(), 0);
  EXPECT_EQ(ReadFile(dir.file("path")), "[y]\n");
}

// WinExec returns at once; the wait at the end gives the status of the program started
// last as a shell gives it: its exit code, or 128 plus the signal that ended it.
TEST_F(WinExecTest, WaitGivesTheStatusOfTheLastProgram) {
  struct Case {
    const char* body;
    int status;
  };
  const Case cases[] = {{"exit 0\n", 0}, {"exit 7\n", 7}, {"kill -TERM $$\n", 128 + SIGTERM}};
  ASSERT_EQ(chdir(dir.file("work").c_str()), 0);
  EXPECT_EQ(posix::WaitForStartedPrograms(), -1) << "nothing started yet";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    WriteScript(dir.file("work/ends"), c.body);
    EXPECT_EQ(WinExec("./ends", SW_SHOWNORMAL), 33u);
    EXPECT_EQ(posix::WaitForStartedPrograms(), c.status);
  }
  // Two started: both are waited for, and the last one's status counts.
  WriteScript(dir.file("work/first"), "sleep 0.2; echo done > first.out\nexit 3\n");
  WriteScript(dir.file("work/second"), "exit 4\n");
  EXPECT_EQ(WinExec("./first", SW_SHOWNORMAL), 33u);
  EXPECT_EQ(WinExec("./second", SW_SHOWNORMAL), 33u);
  EXPECT_EQ(posix::WaitForStartedPrograms(), 4);
  EXPECT_EQ(ReadFile(dir.file("work/first.out")), "done\n");
}

// While the stub waits, Ctrl-C and Ctrl-\ are ignored by it, not by the programs it
// starts: a second program gets the same signal dispositions as the first.
TEST_F(WinExecTest, ProgramsDoNotInheritTheIgnoredStopKeys) {
  ASSERT_EQ(chdir(dir.file("work").c_str()), 0);
  WriteScript(dir.file("work/ignored"), "grep SigIgn /proc/self/status > \"$1\"\n");
  EXPECT_EQ(WinExec("./ignored first.out", SW_SHOWNORMAL), 33u);
  EXPECT_EQ(WinExec("./ignored second.out", SW_SHOWNORMAL), 33u);
  EXPECT_EQ(posix::WaitForStartedPrograms(), 0);
  std::string first = ReadFile(dir.file("work/first.out"));
  EXPECT_NE(first, "");
  EXPECT_EQ(ReadFile(dir.file("work/second.out")), first);
}

std::vector<std::string> hookEvents;

// The hooks around a start: the front end gives the terminal back before the program
// runs, and takes it again only when the start failed after that.
TEST_F(WinExecTest, HooksAroundTheStart) {
  hookEvents.clear();
  posix::SetProgramStartHooks([] { hookEvents.push_back("before"); },
                              [] { hookEvents.push_back("not started"); });
  ASSERT_EQ(chdir(dir.file("work").c_str()), 0);
  WriteScript(dir.file("work/fine"), "exit 0\n");
  WriteFile(dir.file("work/garbage"), std::string("\x7f" "ELF nonsense"));
  fs::permissions(dir.file("work/garbage"), fs::perms::owner_all);
  EXPECT_EQ(WinExec("./fine", SW_SHOWNORMAL), 33u);
  EXPECT_EQ(posix::WaitForStartedPrograms(), 0);
  EXPECT_EQ(hookEvents, (std::vector<std::string>{"before"}));
  hookEvents.clear();
  EXPECT_EQ(WinExec("./garbage", SW_SHOWNORMAL), 11u);
  EXPECT_EQ(hookEvents, (std::vector<std::string>{"before", "not started"}));
  hookEvents.clear();
  EXPECT_EQ(WinExec("./missing", SW_SHOWNORMAL), 2u);  // not found: the terminal stays
  EXPECT_TRUE(hookEvents.empty());
  posix::SetProgramStartHooks(nullptr, nullptr);
  EXPECT_EQ(posix::WaitForStartedPrograms(), -1) << "a failed start leaves nothing to wait for";
}

TEST_F(WinExecTest, MissingProgramsAnswerTwo) {
  ASSERT_EQ(chdir(dir.file("work").c_str()), 0);
  for (const char* line : {"ferrox-no-such-program arg", "", "   ", "./missing", "/no/such/dir/prog"})
    EXPECT_EQ(WinExec(line, SW_SHOWNORMAL), 2u) << line;
  // A folder of that name is no program either.
  fs::create_directories(dir.file("work/adir"));
  EXPECT_EQ(WinExec("./adir", SW_SHOWNORMAL), 2u);
}

TEST_F(WinExecTest, SeamAnswersInstead) {
  ScopedSeam seam;
  std::string seen;
  seam->winExec = [&](const char* line, UINT show) {
    seen = line;
    EXPECT_EQ(show, SW_SHOWNORMAL);
    return 2u;
  };
  EXPECT_EQ(WinExec("setup.exe /q", SW_SHOWNORMAL), 2u);
  EXPECT_EQ(seen, "setup.exe /q");
}

}  // namespace

namespace {

std::string CoreLimitLine(const std::string& limits) {
  size_t at = limits.find("Max core file size");
  return at == std::string::npos ? "" : limits.substr(at, limits.find('\n', at) - at);
}

// Once the program holds a secret it leaves no core dump (it is not dumpable and its core
// limit is 0), while a program it starts afterwards gets the limit the stub had before.
TEST_F(WinExecTest, HeldSecretsLeaveNoCoreDumpButStartedProgramsKeepTheirLimit) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &limit), 0);
  if (limit.rlim_max == 0) GTEST_SKIP() << "core dumps are off for this process already";
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &limit), 0);
  std::string before = CoreLimitLine(ReadFile("/proc/self/limits"));
  ASSERT_NE(before, "");

  HoldSecrets();
  EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &limit), 0);
  EXPECT_EQ(limit.rlim_cur, 0u);

  ASSERT_EQ(chdir(dir.file("work").c_str()), 0);
  WriteScript(dir.file("work/limits"), "cat /proc/self/limits > limits.out\n");
  EXPECT_EQ(WinExec("./limits", SW_SHOWNORMAL), 33u);
  EXPECT_EQ(posix::WaitForStartedPrograms(), 0);
  EXPECT_EQ(CoreLimitLine(ReadFile(dir.file("work/limits.out"))), before);
}

}  // namespace
