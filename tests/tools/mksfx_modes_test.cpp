// mksfx and Unix modes: the files it packs keep their modes, a link inside a packed folder
// stays a link when its target stays inside (one that leads out is followed only with
// --follow-links), and the entries of a given .zip keep theirs.
// Python's zipfile reads the results back.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class MksfxModes : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir.file("stub"), FakeStub(3000, {1000}));
    fs::create_directories(dir.file("pkg/lib"));
    fs::create_directories(dir.file("pkg/bin"));
    for (const char* folder : {"pkg", "pkg/lib", "pkg/bin"}) ASSERT_EQ(chmod(dir.file(folder).c_str(), 0755), 0);
    Put("pkg/install.sh", "#!/bin/sh\n", 0755);
    Put("pkg/notes.txt", "notes", 0640);
    Put("pkg/lib/libfoo.so.1", "library", 0644);
    Put("outside.txt", "outside", 0600);
    fs::create_symlink("libfoo.so.1", dir.file("pkg/lib/libfoo.so"));
    fs::create_symlink("../lib/libfoo.so.1", dir.file("pkg/bin/foo"));
    fs::create_symlink("../../outside.txt", dir.file("pkg/bin/escape"));
    fs::create_symlink(dir.file("outside.txt"), dir.file("pkg/bin/absolute"));
    fs::create_symlink("pkg/notes.txt", dir.file("named-link"));
    WriteFile(dir.file("list.py"),
              "import stat, sys, zipfile\n"
              "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
              "    mode = i.external_attr >> 16\n"
              "    data = b'' if i.is_dir() else zipfile.ZipFile(sys.argv[1]).read(i)\n"
              "    print(i.filename, i.create_system, oct(mode), data.decode() if stat.S_ISLNK(mode) else len(data))\n");
  }
  void Put(const std::string& name, const std::string& bytes, mode_t mode) {
    WriteFile(dir.file(name), bytes);
    ASSERT_EQ(chmod(dir.file(name).c_str(), mode), 0);
  }
  // One line per entry: name, system made on, mode in octal, a link's target or the size.
  std::string List(const std::string& archive) {
    CommandResult listed = RunCapture("cd " + ShellQuote(dir.path()) + " && python3 list.py " + archive);
    EXPECT_EQ(listed.status, 0) << listed.output;
    return listed.output;
  }
  CommandResult Mksfx(const std::string& arguments) {
    return RunCapture("cd " + ShellQuote(dir.path()) + " && " + ShellQuote(MksfxPath()) +
                      " --stub stub -o out.sfx " + arguments);
  }
  TempDir dir;
};

TEST_F(MksfxModes, PackedFilesKeepTheirModesAndLinksInsideStayLinks) {
  CommandResult made = Mksfx("--follow-links pkg named-link");
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(List("out.sfx"),
            "pkg/ 3 0o40755 0\n"
            "pkg/bin/ 3 0o40755 0\n"
            "pkg/bin/absolute 3 0o100600 7\n"  // points outside: what it points to, as told
            "pkg/bin/escape 3 0o100600 7\n"
            "pkg/bin/foo 3 0o120777 ../lib/libfoo.so.1\n"
            "pkg/install.sh 3 0o100755 10\n"
            "pkg/lib/ 3 0o40755 0\n"
            "pkg/lib/libfoo.so 3 0o120777 libfoo.so.1\n"
            "pkg/lib/libfoo.so.1 3 0o100644 7\n"
            "pkg/notes.txt 3 0o100640 5\n"
            "named-link 3 0o100640 5\n");  // named on the command line: followed
}

// The link's place counts from the packed folder: at its top, ".." leaves it.
TEST_F(MksfxModes, LinkLeavingThePackedFolderIsFollowedWhenToldSo) {
  fs::remove(dir.file("pkg/bin/escape"));
  fs::remove(dir.file("pkg/bin/absolute"));
  fs::create_symlink("../outside.txt", dir.file("pkg/up"));
  CommandResult refused = Mksfx("pkg/");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "mksfx: pkg/up: symbolic link to ../outside.txt, outside the packed "
                            "folder; --follow-links packs what it points to\n");
  CommandResult made = Mksfx("--follow-links pkg/");
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_NE(List("out.sfx").find("pkg/up 3 0o100600 7\n"), std::string::npos) << List("out.sfx");
}

TEST_F(MksfxModes, GivenZipKeepsItsEntriesModes) {
  ASSERT_EQ(RunCommand("cd " + ShellQuote(dir.path()) + " && zip -q -r -y in.zip pkg"), 0);
  CommandResult made = Mksfx("in.zip");
  ASSERT_EQ(made.status, 0) << made.output;
  std::string given = List("in.zip");
  EXPECT_NE(given.find("pkg/lib/libfoo.so 3 0o120777 libfoo.so.1"), std::string::npos) << given;
  EXPECT_EQ(List("out.sfx"), given);
}

}  // namespace
