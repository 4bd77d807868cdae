// ApplyUnixMode over POSIX: execute bits and symbolic links, only on files that the layer
// created since the anchor was set, never through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/kernel.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr WORD kLink = 0120777;

// The umask for one scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

class UnixModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target = dir.file("target");
    fs::create_directories(target + "/lib/deep");
    SetPathAnchor(target.c_str(), TRUE);
  }
  void TearDown() override { SetPathAnchor("", TRUE); }

  // Creates path (below the target) through the DOS services, as a pass writes a file.
  void Create(const std::string& relative, const std::string& bytes) {
    std::string path = target + "/" + relative;
    DosRegs open;
    open.ax = 0x3C00;
    open.ds = path.data();
    DOS3Call(open);
    ASSERT_FALSE(open.carry) << relative;
    DosRegs write;
    write.ax = 0x4000;
    write.bx = open.ax;
    write.cx = static_cast<WORD>(bytes.size());
    write.ds = const_cast<char*>(bytes.data());
    DOS3Call(write);
    DosRegs close;
    close.ax = 0x3E00;
    close.bx = open.ax;
    DOS3Call(close);
  }
  mode_t Mode(const std::string& relative) {
    struct stat info {};
    EXPECT_EQ(lstat((target + "/" + relative).c_str(), &info), 0) << relative;
    return info.st_mode & 07777;
  }
  void Apply(const std::string& relative, WORD mode) {
    std::string oem = target + "/" + relative;
    for (char& c : oem)
      if (c == '/') c = '\\';
    ApplyUnixMode(oem.c_str(), mode);
  }

  TempDir dir;
  std::string target;
};

// Only the execute bits of the entry's mode arrive, less the umask's; the file's other
// bits stay those it was made with.
TEST_F(UnixModeTest, ExecuteBitsMaskedByTheUmask) {
  struct Case {
    mode_t umask;
    WORD mode;
    mode_t expected;
  };
  const Case cases[] = {
      {022, 0100755, 0755}, {022, 0100644, 0644}, {022, 0100700, 0744}, {027, 0100755, 0750},
      {022, 0104755, 0755},  // setuid is never given
      {022, 0102755, 0755},  // nor setgid
      {022, 0101777, 0755},  // nor the sticky bit, nor write bits the file did not have
      {077, 0100777, 0700},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " mode " << c.mode);
    ScopedUmask mask(c.umask);
    std::string name = "file" + std::to_string(n++);
    Create(name, "#!/bin/sh\n");
    Apply(name, c.mode);
    EXPECT_EQ(Mode(name), c.expected);
  }
}

// A file that was there before the anchor was set (a file the pass passed over), or that a
// pass before this one made, keeps its mode; a link at the name is not followed.
TEST_F(UnixModeTest, OnlyFilesMadeSinceTheAnchorWasSet) {
  ScopedUmask mask(022);
  WriteFile(target + "/kept", "old");
  chmod((target + "/kept").c_str(), 0644);
  Create("earlier", "made by an earlier pass");
  SetPathAnchor(target.c_str(), TRUE);
  Create("made", "new");
  std::string outside = dir.file("outside");
  WriteFile(outside, "not ours");
  chmod(outside.c_str(), 0644);
  fs::create_symlink(outside, target + "/link");
  for (const char* name : {"kept", "earlier", "made", "link"}) Apply(name, 0100755);
  EXPECT_EQ(Mode("kept"), 0644u);
  EXPECT_EQ(Mode("earlier"), 0644u);
  EXPECT_EQ(Mode("made"), 0755u);
  struct stat info {};
  ASSERT_EQ(stat(outside.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  // Not even a link entry turns a file of before into a link.
  Apply("kept", kLink);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target + "/kept")));
}

struct LinkCase {
  const char* name;    // for the test's name
  const char* path;    // of the link, below the target
  std::string target;  // what the file holds
  bool link;           // becomes a link; otherwise stays the file
};

class UnixLinkTest : public UnixModeTest, public ::testing::WithParamInterface<LinkCase> {};

// A link entry's file becomes the link it holds when the target is relative and stays
// inside the target folder, with ".." only at its start; otherwise it stays as written.
TEST_P(UnixLinkTest, BecomesALinkOnlyInsideTheTarget) {
  const LinkCase& c = GetParam();
  Create(c.path, c.target);
  Apply(c.path, kLink);
  std::string path = target + "/" + c.path;
  if (c.link) {
    ASSERT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path).string(), c.target);
  } else {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(ReadFile(path), c.target);
  }
  // The link was made under a fresh name and renamed: nothing else is left in the folder.
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
    EXPECT_EQ(entry.path().filename().string().rfind(".sfx-link-", 0), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, UnixLinkTest,
    ::testing::Values(LinkCase{"sibling", "lib/libfoo.so", "libfoo.so.1", true},
                      LinkCase{"down", "top", "lib/deep/x", true},
                      LinkCase{"up_one", "lib/up", "../top.txt", true},
                      LinkCase{"up_two", "lib/deep/up", "../../lib/x", true},
                      LinkCase{"up_to_the_target", "lib/self", "..", true},
                      LinkCase{"dot", "dot", "./x", true},
                      LinkCase{"above_the_target", "escape", "../outside", false},
                      LinkCase{"two_above", "lib/escape", "../../outside", false},
                      LinkCase{"absolute", "abs", "/etc/passwd", false},
                      LinkCase{"up_after_a_name", "mid", "lib/../x", false},
                      LinkCase{"nul_in_target", "nul", std::string("x\0y", 3), false},
                      LinkCase{"too_long", "long", std::string(5000, 'a'), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
