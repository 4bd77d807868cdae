// WinExec: programs found in the current folder or on PATH, started without a shell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/kernel.h"
#include "support/scoped_seam.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Waits for a started program to leave its result. Not a timing test: the bound only
// keeps a broken start from hanging the suite.
std::string AwaitFile(const std::string& path) {
  for (int i = 0; i < 1000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return ReadFile(path);
}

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
    // Each argument on a line, written under a temporary name and moved into place.
    fs::create_directories(dir.file("bin"));
    fs::create_directories(dir.file("work"));
    script = "for a in \"$@\"; do echo \"[$a]\"; done > \"$OUT.part\"; mv \"$OUT.part\" \"$OUT\"\n";
  }
  void TearDown() override { ASSERT_EQ(chdir(cwd.c_str()), 0); }
  TempDir dir;
  std::string cwd, script;
};

TEST_F(WinExecTest, StartsFromTheCurrentFolderFirstWithQuotedArguments) {
  WriteScript(dir.file("work/tool"), "OUT=" + dir.file("here") + "\n" + script);
  WriteScript(dir.file("bin/tool"), "OUT=" + dir.file("path") + "\n" + script);
  ASSERT_EQ(chdir(dir.file("work").c_str()), 0);
  const char* oldPath = getenv("PATH");
  std::string saved = oldPath ? oldPath : "";
  setenv("PATH", (dir.file("bin") + ":" + saved).c_str(), 1);
  UINT code = WinExec("tool \"two words\" plain  \"\"", SW_SHOWNORMAL);
  setenv("PATH", saved.c_str(), 1);
  EXPECT_GE(code, 32u);
  EXPECT_EQ(AwaitFile(dir.file("here")), "[two words]\n[plain]\n[]\n");
  EXPECT_FALSE(fs::exists(dir.file("path")));
}

TEST_F(WinExecTest, FoundOnPathWhenNotInTheCurrentFolder) {
  WriteScript(dir.file("bin/pathtool"), "OUT=" + dir.file("path") + "\n" + script);
  WriteFile(dir.file("work/pathtool"), "not executable");
  ASSERT_EQ(chdir(dir.file("work").c_str()), 0);
  const char* oldPath = getenv("PATH");
  std::string saved = oldPath ? oldPath : "";
  setenv("PATH", (saved + ":" + dir.file("bin")).c_str(), 1);
  UINT code = WinExec("pathtool x", SW_SHOWNORMAL);
  setenv("PATH", saved.c_str(), 1);
  EXPECT_GE(code, 32u);
  EXPECT_EQ(AwaitFile(dir.file("path")), "[x]\n");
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
