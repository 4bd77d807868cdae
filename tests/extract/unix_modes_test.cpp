// Unix modes of entries made on Unix, from archives written by zip and Python's zipfile:
// execute bits restored on the files the pass wrote, links made where they stay inside
// the target folder.
#include <sys/stat.h>

#include <filesystem>

#include "extract/pass_fixture.h"
#include "spine/sfx_state.h"

namespace {

namespace fs = std::filesystem;

class UnixModes : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    oldMask = umask(022);
  }
  void TearDown() override {
    umask(oldMask);
    PassTest::TearDown();
  }
  mode_t Mode(const std::string& relative) {
    struct stat info {};
    EXPECT_EQ(lstat(Out(relative).c_str(), &info), 0) << relative;
    return info.st_mode & 07777;
  }
  // Runs script (Python) with the archive's path as its argument.
  void Python(const std::string& script, const std::string& archive) {
    WriteFile(temp.file("make.py"), script);
    ASSERT_EQ(RunCommand("python3 " + temp.file("make.py") + " " + archive), 0);
  }
  mode_t oldMask;
};

// zip keeps each file's mode and, with -y, stores links as links.
TEST_F(UnixModes, ZipArchiveGivesExecuteBitsAndLinks) {
  std::string tree = temp.file("tree");
  fs::create_directories(tree + "/lib");
  fs::create_directories(tree + "/bin");
  struct File {
    const char* name;
    mode_t mode;
  };
  for (const File& f : {File{"install.sh", 0755}, File{"owner-only", 0700}, File{"data.txt", 0644},
                        File{"setuid", 04755}, File{"lib/libfoo.so.1", 0644}}) {
    WriteFile(tree + "/" + f.name, std::string("content of ") + f.name);
    ASSERT_EQ(chmod((tree + "/" + f.name).c_str(), f.mode), 0);
  }
  fs::create_symlink("libfoo.so.1", tree + "/lib/libfoo.so");
  fs::create_symlink("../lib/libfoo.so.1", tree + "/bin/foo");
  fs::create_symlink("../../outside", tree + "/bin/escape");
  fs::create_symlink("/etc/hostname", tree + "/bin/absolute");
  std::string archive = temp.file("made.zip");
  ASSERT_EQ(RunCommand("cd '" + tree + "' && zip -q -r -y " + archive + " ."), 0);

  UseArchive(archive);
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(seam.messageBoxes.empty());
  EXPECT_EQ(Mode("install.sh"), 0755u);
  EXPECT_EQ(Mode("owner-only"), 0744u);  // execute bits only: the rest is the umask's
  EXPECT_EQ(Mode("data.txt"), 0644u);
  EXPECT_EQ(Mode("setuid"), 0755u);
  EXPECT_EQ(ReadFile(Out("install.sh")), "content of install.sh");
  ASSERT_TRUE(fs::is_symlink(Out("lib/libfoo.so")));
  EXPECT_EQ(fs::read_symlink(Out("lib/libfoo.so")), "libfoo.so.1");
  EXPECT_EQ(ReadFile(Out("lib/libfoo.so")), "content of lib/libfoo.so.1");
  ASSERT_TRUE(fs::is_symlink(Out("bin/foo")));
  EXPECT_EQ(ReadFile(Out("bin/foo")), "content of lib/libfoo.so.1");
  // Links that would leave the target folder stay files holding their target's name.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Out("bin/escape"))));
  EXPECT_EQ(ReadFile(Out("bin/escape")), "../../outside");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Out("bin/absolute"))));
  EXPECT_EQ(ReadFile(Out("bin/absolute")), "/etc/hostname");
  EXPECT_EQ(sfx.filesExtracted, 9);
}

// Only an entry made on Unix has a Unix mode; the same bits from another system mean
// nothing here.
TEST_F(UnixModes, OnlyEntriesMadeOnUnix) {
  std::string archive = temp.file("made.zip");
  Python("import sys, zipfile\n"
         "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
         "for name, system, mode in [('unix', 3, 0o100755), ('dos', 0, 0o100755),\n"
         "                           ('ntfs', 11, 0o100755), ('link-dos', 0, 0o120777)]:\n"
         "    i = zipfile.ZipInfo(name)\n"
         "    i.create_system = system\n"
         "    i.external_attr = mode << 16\n"
         "    z.writestr(i, b'target')\n",
         archive);
  UseArchive(archive);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Mode("unix"), 0755u);
  EXPECT_EQ(Mode("dos"), 0644u);
  EXPECT_EQ(Mode("ntfs"), 0644u);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Out("link-dos"))));
}

// A file that the pass passed over (the user kept the old one) keeps its mode and stays a
// file, whatever the entry's central header says.
TEST_F(UnixModes, FilePassedOverKeepsItsMode) {
  std::string archive = temp.file("made.zip");
  Python("import sys, zipfile\n"
         "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
         "for name, mode, data in [('run.sh', 0o100755, b'new'), ('lib.so', 0o120777, b'run.sh'),\n"
         "                         ('fresh.sh', 0o100755, b'new')]:\n"
         "    i = zipfile.ZipInfo(name)\n"
         "    i.create_system = 3\n"
         "    i.external_attr = mode << 16\n"
         "    z.writestr(i, data)\n",
         archive);
  fs::create_directories(target);
  WriteFile(Out("run.sh"), "mine");
  WriteFile(Out("lib.so"), "mine too");
  chmod(Out("run.sh").c_str(), 0644);
  chmod(Out("lib.so").c_str(), 0644);
  answer = [](const MessageBoxCall&) { return IDNO; };
  UseArchive(archive);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(MSG_ASK_OVERWRITE, Shown("run.sh")), Text(MSG_ASK_OVERWRITE, Shown("lib.so"))}));
  EXPECT_EQ(ReadFile(Out("run.sh")), "mine");
  EXPECT_EQ(Mode("run.sh"), 0644u);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Out("lib.so"))));
  EXPECT_EQ(Mode("lib.so"), 0644u);
  EXPECT_EQ(Mode("fresh.sh"), 0755u);
}

}  // namespace
