// The DOS services over POSIX: the path anchor's refusals, DOS error codes, finds and
// the volume and path-form queries, on real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/kernel.h"
#include "support/scoped_seam.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

DosRegs Call(WORD ax, const std::string& path, WORD bx = 0, WORD cx = 0, WORD dx = 0, void* es = nullptr) {
  DosRegs regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  regs.ds = const_cast<char*>(path.c_str());
  regs.es = es;
  regs.carry = (ax >> 8) == 0x71;
  DOS3Call(regs);
  return regs;
}

// The DOS code of a failed call, 0 for success; a handle that came back is closed.
// Nothing but the folder deeper below folder.
bool OnlyDeeperBelow(const std::string& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path() != folder + "/deeper") return false;
  return true;
}

WORD Outcome(const DosRegs& regs, WORD ax) {
  if (regs.carry) return regs.ax;
  if (ax == 0x3C00 || (ax >> 8) == 0x3D || ax == 0x716C) {
    DosRegs close;
    close.ax = 0x3E00;
    close.bx = regs.ax;
    DOS3Call(close);
  }
  return 0;
}

class DosPosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target = dir.file("target");
    outside = dir.file("outside");
    fs::create_directories(target + "/real");
    fs::create_directories(outside);
    WriteFile(outside + "/victim", "precious");
    fs::create_directory_symlink(outside, target + "/linkdir");
    fs::create_directory_symlink(target, dir.file("anchorlink"));
    Plant();
  }
  // The planted names that a creation replaces, put back as they were.
  void Plant() {
    for (const char* name : {"linkfile", "dangling", "pipe"}) fs::remove(target + "/" + name);
    fs::create_symlink(outside + "/victim", target + "/linkfile");
    fs::create_symlink(outside + "/nothing", target + "/dangling");
    ASSERT_EQ(mkfifo((target + "/pipe").c_str(), 0600), 0);
  }
  void TearDown() override { SetPathAnchor("", TRUE); }
  TempDir dir;
  std::string target, outside;
};

// A creation that truncates replaces a link, a FIFO or a file planted under its name by a
// new file of its own (the old name is removed first); an open for writing without it
// refuses them. Neither ever writes where a link points.
TEST_F(DosPosixTest, WritesBelowTheAnchorNeverPassThroughLinks) {
  struct Case {
    const char* anchor;  // relative to the temporary folder; "" none
    const char* path;
    WORD ax;
    WORD dx;  // action of 716Ch
    WORD code;
  };
  const Case cases[] = {
      {"target", "target/real/new.txt", 0x3C00, 0, 0},
      {"target", "target\\real\\backslash.txt", 0x3C00, 0, 0},
      {"target", "target/linkdir/new.txt", 0x3C00, 0, 5},
      {"target", "target/linkdir/new.txt", 0x716C, 0x12, 5},
      {"target", "target/linkfile", 0x3C00, 0, 0},
      {"target", "target/linkfile", 0x716C, 0x12, 0},
      {"target", "target/linkfile", 0x3D02, 0, 5},
      {"target", "target/linkfile", 0x716C, 0x11, 5},
      {"target", "target/dangling", 0x3C00, 0, 0},
      {"target", "target/real/../../outside/escape", 0x3C00, 0, 5},
      {"target", "target/pipe", 0x3C00, 0, 0},
      {"target", "target/pipe", 0x3D01, 0, 5},
      {"target", "target/real", 0x3C00, 0, 5},
      {"target", "target/missing/new.txt", 0x3C00, 0, 3},
      {"target", "target/linkdir/sub", 0x3900, 0, 5},
      {"target", "target/linkdir/sub", 0x7139, 0, 5},
      {"target", "target/real/sub", 0x7139, 0, 0},
      {"target", "target/linkfile", 0x3D00, 0, 0},  // reading may follow a link
      {"anchorlink", "anchorlink/real/via-link.txt", 0x3C00, 0, 0},
      {"", "target/linkdir/unanchored.txt", 0x3C00, 0, 0},
      {"", "target/linkfile", 0x3C00, 0, 0},
      {"", "target/linkfile", 0x716C, 0x12, 0},
      {"", "target/linkfile", 0x3D02, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor << " " << c.path << " " << std::hex << c.ax);
    Plant();
    std::string anchor = *c.anchor ? dir.file(c.anchor) : "";
    for (char& ch : anchor)
      if (ch == '/') ch = '\\';  // the anchor arrives in the OEM form
    SetPathAnchor(anchor.c_str(), TRUE);
    DosRegs regs = Call(c.ax, dir.file(c.path), 0x0002, 0, c.dx);
    EXPECT_EQ(Outcome(regs, c.ax), c.code);
    bool creates = c.ax == 0x3C00 || c.dx == 0x12;
    std::string made = dir.file(c.path);
    for (char& ch : made)
      if (ch == '\\') ch = '/';
    if (c.code == 0 && creates) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made)));
      EXPECT_EQ(fs::file_size(made), 0u);
    }
    EXPECT_EQ(ReadFile(outside + "/victim"), "precious");
    EXPECT_FALSE(fs::exists(outside + "/nothing"));
    EXPECT_FALSE(fs::exists(outside + "/new.txt"));
    EXPECT_FALSE(fs::exists(outside + "/escape"));
    EXPECT_FALSE(fs::exists(outside + "/sub"));
  }
  EXPECT_TRUE(fs::is_regular_file(target + "/real/new.txt"));
  EXPECT_TRUE(fs::is_regular_file(target + "/real/backslash.txt"));
  EXPECT_TRUE(fs::is_regular_file(target + "/real/via-link.txt"));
  EXPECT_TRUE(fs::is_directory(target + "/real/sub"));
  EXPECT_TRUE(fs::is_regular_file(outside + "/unanchored.txt"));
}

TEST_F(DosPosixTest, FindsReportLinksAsFound) {
  SetPathAnchor(target.c_str(), TRUE);
  unsigned char record[318];
  for (const char* name : {"linkfile", "dangling", "linkdir"}) {
    EXPECT_FALSE(Call(0x714E, target + "/" + name, 0, 0x0010, 0, record).carry) << name;
    EXPECT_FALSE(Call(0x4E00, target + "/" + name, 0, 0x0010).carry) << name;
  }
}

TEST_F(DosPosixTest, ErrorCodesAreThoseOfDos) {
  struct Case {
    WORD ax, bx;
    std::string path;
    WORD code;
  };
  const Case cases[] = {
      {0x3D00, 0, target + "/missing", 2},
      {0x3D00, 0, target + "/missing/file", 3},
      {0x3D00, 0, target + "/real", 5},
      {0x3E00, 999, "", 6},
      {0x3F00, 0, "", 6},  // standard input is not a handle of ours
      {0x4000, 1, "", 6},
      {0x5701, 2, "", 6},
      {0x3900, 0, target + "/real", 5},
      {0x3900, 0, target + "/missing/sub", 3},
      {0x3B00, 0, target + "/missing", 3},
      {0x4E00, 0, target + "/missing", 2},
      {0x4E00, 0, target + "/nope/x", 3},
      {0x4E00, 0, target + "/*.none", 2},  // no name is a pattern
      {0x714E, 0, target + "/missing", 2},
      {0x71A1, 4242, "", 6},
      {0x7147, 0, "", DOS_UNSUPPORTED},
      {0x6C00, 0, "", 1},
  };
  for (const Case& c : cases) {
    unsigned char record[318];
    DosRegs regs = Call(c.ax, c.path, c.bx, 0, 0, record);
    EXPECT_TRUE(regs.carry) << std::hex << c.ax << " " << c.path;
    EXPECT_EQ(regs.ax, c.code) << std::hex << c.ax << " " << c.path;
  }
}

TEST_F(DosPosixTest, FindAttributesAndResultRecords) {
  WriteFile(target + "/real/notes.txt", "12345");
  unsigned char record[318];
  // A folder is found only when its attribute is allowed; a required bit must be present.
  EXPECT_TRUE(Call(0x714E, target + "/real", 0, 0x0000, 0, record).carry);
  DosRegs folder = Call(0x714E, target + "/real", 0, 0x0010, 0, record);
  ASSERT_FALSE(folder.carry);
  EXPECT_EQ(record[0], 0x10);
  EXPECT_FALSE(Call(0x71A1, "", folder.ax).carry);
  EXPECT_TRUE(Call(0x71A1, "", folder.ax).carry);  // closed once only
  EXPECT_TRUE(Call(0x714E, target + "/real/notes.txt", 0, 0x1010, 0, record).carry);

  DosRegs found = Call(0x714E, target + "\\real\\notes.txt", 0, 0x0010, 0, record);
  ASSERT_FALSE(found.carry);
  EXPECT_STREQ(reinterpret_cast<char*>(record + 44), "notes.txt");
  EXPECT_EQ(record[32], 5);  // low size word
  Call(0x71A1, "", found.ax);

  unsigned char area[43];
  DosRegs set;
  set.ax = 0x1A00;
  set.ds = area;
  DOS3Call(set);
  ASSERT_FALSE(Call(0x4E00, target + "/real/notes.txt", 0, 0).carry);
  EXPECT_EQ(area[21], 0x20);
  EXPECT_EQ(area[26], 5);
  EXPECT_STREQ(reinterpret_cast<char*>(area + 30), "notes.txt");
  EXPECT_TRUE(Call(0x4E00, target + "/real", 0, 0).carry);  // folders need 10h
  set.ds = nullptr;  // back to the default area
  DOS3Call(set);
}

// '*' and '?' are characters of a name, never a pattern: a find answers for the exact
// name only, so "a*" is not "abc" and "d?" is not "dX".
TEST_F(DosPosixTest, FindsLookForTheExactName) {
  WriteFile(target + "/real/abc", "abc");
  fs::create_directories(target + "/real/dX");
  WriteFile(target + "/real/dX/f.txt", "f");
  unsigned char record[318];
  struct Case {
    const char* name;  // below target/real
    WORD code;         // 0 found
  };
  const Case before[] = {{"a*", 2}, {"a?c", 2}, {"*", 2}, {"d?/f.txt", 3}, {"d?", 2}, {"abc", 0}, {"dX/f.txt", 0}};
  for (const Case& c : before) {
    DosRegs regs = Call(0x714E, target + "/real/" + c.name, 0, 0x0010, 0, record);
    EXPECT_EQ(regs.carry ? regs.ax : 0, c.code) << c.name;
    if (!regs.carry) Call(0x71A1, "", regs.ax);
    EXPECT_EQ(Outcome(Call(0x4E00, target + "/real/" + c.name, 0, 0x0010), 0x4E00), c.code) << c.name;
  }
  WriteFile(target + "/real/a*", "star");
  DosRegs star = Call(0x714E, target + "/real/a*", 0, 0x0010, 0, record);
  ASSERT_FALSE(star.carry);
  EXPECT_STREQ(reinterpret_cast<char*>(record + 44), "a*");
  Call(0x71A1, "", star.ax);
}

// Writes bytes through handle and closes it.
void WriteAndClose(WORD handle, const std::string& bytes) {
  DosRegs write;
  write.ax = 0x4000;
  write.bx = handle;
  write.cx = static_cast<WORD>(bytes.size());
  write.ds = const_cast<char*>(bytes.data());
  DOS3Call(write);
  ASSERT_FALSE(write.carry);
  DosRegs close;
  close.ax = 0x3E00;
  close.bx = handle;
  DOS3Call(close);
}

// A creation that truncates never writes into the file that is there: the name gets a new
// file, so another name of a hard-linked file keeps its contents, and a read-only file
// is replaced too. A folder under the name cannot be replaced.
TEST_F(DosPosixTest, CreationReplacesTheFileAtItsName) {
  SetPathAnchor(target.c_str(), TRUE);
  std::string linked = target + "/real/linked", readOnly = target + "/real/read-only";
  WriteFile(linked, "old contents");
  ASSERT_EQ(link(linked.c_str(), (outside + "/other-name").c_str()), 0);
  WriteFile(readOnly, "old");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  struct stat before {};
  ASSERT_EQ(stat(linked.c_str(), &before), 0);

  DosRegs replaced = Call(0x716C, linked, 0x42, 0, 0x12);
  ASSERT_FALSE(replaced.carry);
  EXPECT_EQ(replaced.cx, 3);
  WriteAndClose(replaced.ax, "new");
  DosRegs created = Call(0x3C00, readOnly);
  ASSERT_FALSE(created.carry);
  WriteAndClose(created.ax, "fresh");

  EXPECT_EQ(ReadFile(linked), "new");
  EXPECT_EQ(ReadFile(outside + "/other-name"), "old contents");
  struct stat after {};
  ASSERT_EQ(stat(linked.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 1u);
  EXPECT_EQ(ReadFile(readOnly), "fresh");
  EXPECT_EQ(Outcome(Call(0x716C, target + "/real", 0x42, 0, 0x12), 0x716C), 5);
  EXPECT_TRUE(fs::is_directory(target + "/real"));
}

// Below the anchor, files and folders are made only in folders of the running user, of
// root or of the anchor's owner; a folder that another user made there is refused like a
// link, for it could swap what is written into it.
TEST_F(DosPosixTest, FolderOfAnotherUserBelowTheAnchorIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  constexpr uid_t kNobody = 65534;
  fs::create_directories(target + "/foreign/deeper");
  ASSERT_EQ(chown((target + "/foreign").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown((target + "/foreign/deeper").c_str(), kNobody, kNobody), 0);
  SetPathAnchor(target.c_str(), TRUE);
  EXPECT_EQ(Outcome(Call(0x3C00, target + "/foreign/file"), 0x3C00), 5);
  EXPECT_EQ(Outcome(Call(0x716C, target + "/foreign/deeper/file", 0x42, 0, 0x12), 0x716C), 5);
  EXPECT_EQ(Outcome(Call(0x3900, target + "/foreign/sub"), 0x3900), 5);
  EXPECT_TRUE(OnlyDeeperBelow(target + "/foreign"));
  // The anchor's owner may own the folders below it.
  SetPathAnchor((target + "/foreign").c_str(), TRUE);
  EXPECT_EQ(Outcome(Call(0x3C00, target + "/foreign/deeper/file"), 0x3C00), 0);
}

// A target folder that the user did not choose (the archive's) is trusted only when it
// is the running user's or root's and reached through no link of another user; so are
// the folders in which the folders on its way are made. One the user chose keeps the
// older rule: its owner's folders are fine.
TEST_F(DosPosixTest, FolderTheUserDidNotChooseMustNotBeAnotherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  constexpr uid_t kNobody = 65534;
  fs::create_directories(target + "/foreign");
  ASSERT_EQ(chown((target + "/foreign").c_str(), kNobody, kNobody), 0);
  fs::create_directory_symlink(target + "/real", target + "/nobodys-link");
  ASSERT_EQ(lchown((target + "/nobodys-link").c_str(), kNobody, kNobody), 0);
  fs::create_directory_symlink(target + "/real", target + "/roots-link");
  struct Case {
    const char* anchor;  // below target
    BOOL chosen;
    BOOL trusted;        // SetPathAnchor's answer
    const char* folder;  // made with 39h, below target
    WORD code;
  };
  const Case cases[] = {
      {"foreign", FALSE, FALSE, "foreign/sub", 5},
      {"foreign/new/deeper", FALSE, FALSE, "foreign/new", 5},
      {"nobodys-link/new", FALSE, FALSE, "nobodys-link/new", 5},
      {"roots-link/new", FALSE, TRUE, "roots-link/new", 0},
      {"real/other/deeper", FALSE, TRUE, "real/other", 0},
      {"foreign", TRUE, TRUE, "foreign/sub", 0},
      {"nobodys-link/chosen", TRUE, TRUE, "nobodys-link/chosen", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    EXPECT_EQ(SetPathAnchor((target + "/" + c.anchor).c_str(), c.chosen), c.trusted);
    EXPECT_EQ(Outcome(Call(0x3900, target + "/" + c.folder), 0x3900), c.code);
  }
  // The file goes nowhere either when the folder is refused.
  SetPathAnchor((target + "/foreign").c_str(), FALSE);
  EXPECT_EQ(Outcome(Call(0x3C00, target + "/foreign/file"), 0x3C00), 5);
  EXPECT_FALSE(fs::exists(target + "/foreign/file"));
  EXPECT_FALSE(fs::exists(target + "/foreign/new"));
  EXPECT_TRUE(fs::is_directory(target + "/real/new"));
  EXPECT_TRUE(fs::is_directory(target + "/real/other"));
}

TEST_F(DosPosixTest, LongOpenActionsAndAnswers) {
  std::string name = target + "/real/actions";
  DosRegs created = Call(0x716C, name, 0x42, 0, 0x12);
  ASSERT_FALSE(created.carry);
  EXPECT_EQ(created.cx, 2);
  Outcome(created, 0x716C);
  DosRegs opened = Call(0x716C, name, 0x40, 0, 0x01);
  ASSERT_FALSE(opened.carry);
  EXPECT_EQ(opened.cx, 1);
  Outcome(opened, 0x716C);
  DosRegs replaced = Call(0x716C, name, 0x42, 0, 0x12);
  EXPECT_EQ(replaced.cx, 3);
  Outcome(replaced, 0x716C);
  // Open only, without create, on a missing file.
  EXPECT_EQ(Call(0x716C, target + "/real/absent", 0x40, 0, 0x01).ax, 2);
}

// A program started with its standard handles closed must still never get handle 0 to 4
// for a file: those are the standard devices, and 0 means "no file" to the program.
TEST_F(DosPosixTest, FilesNeverGetTheStandardHandles) {
  std::string name = target + "/real/handles";
  WriteFile(name, "x");
  int saved[3];
  for (int fd = 0; fd < 3; ++fd) saved[fd] = dup(fd);
  for (int fd = 0; fd < 3; ++fd) close(fd);
  DosRegs created = Call(0x3C00, target + "/real/created");
  DosRegs opened = Call(0x3D00, name);
  DosRegs longOpened = Call(0x716C, name, 0x40, 0, 0x01);
  for (int fd = 0; fd < 3; ++fd) {
    dup2(saved[fd], fd);
    close(saved[fd]);
  }
  for (const DosRegs& r : {created, opened, longOpened}) {
    ASSERT_FALSE(r.carry);
    EXPECT_GE(r.ax, 5);
  }
  Outcome(created, 0x3C00);
  Outcome(opened, 0x3D00);
  Outcome(longOpened, 0x716C);
}

TEST_F(DosPosixTest, VolumeAndPathFormQueries) {
  char fsName[16] = {};
  char root[] = "C:\\";
  DosRegs regs;
  regs.ax = 0x71A0;
  regs.ds = root;
  regs.es = fsName;
  regs.cx = sizeof fsName;
  regs.carry = true;
  DOS3Call(regs);
  EXPECT_FALSE(regs.carry);
  EXPECT_EQ(regs.bx & 0x4000, 0x4000);
  EXPECT_LT(strlen(fsName), sizeof fsName);

  for (WORD form : {1, 2}) {
    char result[260] = "junk";
    DosRegs r = Call(0x7160, "\\home\\me\\Long Name.zip", 0, form, 0, result);
    EXPECT_FALSE(r.carry);
    EXPECT_STREQ(result, "\\home\\me\\Long Name.zip");
  }
}

TEST_F(DosPosixTest, SeamAnswersFirstAndEveryCallIsRecorded) {
  ScopedSeam seam;
  seam.FailDos(0x3C, 4);
  std::string name = target + "/real/never";
  DosRegs regs = Call(0x3C00, name);
  EXPECT_TRUE(regs.carry);
  EXPECT_EQ(regs.ax, 4);
  EXPECT_FALSE(fs::exists(name));
  Call(0x3D00, target + "/missing");  // not answered by a rule: the real service
  EXPECT_EQ(seam->dosCalls, (std::vector<WORD>{0x3C00, 0x3D00}));
}

}  // namespace
