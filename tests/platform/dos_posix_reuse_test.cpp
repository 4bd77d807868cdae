// The DOS services over POSIX where they reuse what earlier calls found: the folders kept
// open below the anchor, the read-ahead of files opened for reading, and local times
// converted with the offset of the previous one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/kernel.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

DosRegs Call(WORD ax, const std::string& path, WORD bx = 0, WORD cx = 0, WORD dx = 0) {
  DosRegs regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  regs.ds = const_cast<char*>(path.c_str());
  regs.carry = (ax >> 8) == 0x71;
  DOS3Call(regs);
  return regs;
}

// Creates (3Ch) path and closes it; the DOS code, 0 for success.
WORD Create(const std::string& path) {
  DosRegs regs = Call(0x3C00, path);
  if (regs.carry) return regs.ax;
  Call(0x3E00, "", regs.ax);
  return 0;
}

// Finds path with a long-name search (714Eh: files and folders, hidden and system ones too)
// and closes the search; the DOS code, 0 when it was found.
WORD Find(const std::string& path) {
  unsigned char record[318];
  DosRegs regs;
  regs.ax = 0x714E;
  regs.cx = 0x0016;
  regs.ds = const_cast<char*>(path.c_str());
  regs.es = record;
  regs.carry = true;
  DOS3Call(regs);
  if (regs.carry) return regs.ax;
  Call(0x71A1, "", regs.ax);
  return 0;
}

WORD Handle(const DosRegs& regs) {
  EXPECT_FALSE(regs.carry) << "code " << regs.ax;
  return regs.ax;
}

std::string Read(WORD handle, WORD count) {
  std::string bytes(count, '\0');
  DosRegs regs;
  regs.ax = 0x3F00;
  regs.bx = handle;
  regs.cx = count;
  regs.ds = bytes.data();
  DOS3Call(regs);
  EXPECT_FALSE(regs.carry);
  bytes.resize(regs.carry ? 0 : regs.ax);
  return bytes;
}

void Write(WORD handle, const std::string& bytes) {
  DosRegs regs;
  regs.ax = 0x4000;
  regs.bx = handle;
  regs.cx = static_cast<WORD>(bytes.size());
  regs.ds = const_cast<char*>(bytes.data());
  DOS3Call(regs);
  EXPECT_FALSE(regs.carry);
  EXPECT_EQ(regs.ax, bytes.size());
}

// The new position, or nothing when the seek is refused.
std::optional<uint32_t> Seek(WORD handle, int32_t offset, BYTE whence) {
  auto bits = static_cast<uint32_t>(offset);
  DosRegs regs;
  regs.ax = static_cast<WORD>(0x4200 | whence);
  regs.bx = handle;
  regs.cx = static_cast<WORD>(bits >> 16);
  regs.dx = static_cast<WORD>(bits);
  DOS3Call(regs);
  if (regs.carry) return std::nullopt;
  return (static_cast<uint32_t>(regs.dx) << 16) | regs.ax;
}

class DosReuseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target = dir.file("target");
    outside = dir.file("outside");
    fs::create_directories(target + "/real/sub");
    fs::create_directories(outside);
    SetPathAnchor(target.c_str(), TRUE);
  }
  void TearDown() override { SetPathAnchor("", TRUE); }
  TempDir dir;
  std::string target, outside;
};

TEST_F(DosReuseTest, KeptFolderIsTheRealOneEvenWhenItsNameBecomesALink) {
  ASSERT_EQ(Create(target + "/real/sub/a.txt"), 0);
  fs::rename(target + "/real", target + "/moved");
  fs::create_directory_symlink(outside, target + "/real");
  fs::create_directories(outside + "/sub");
  // Within the pass the folder kept open is the real one, wherever it went.
  EXPECT_EQ(Create(target + "/real/sub/b.txt"), 0);
  EXPECT_TRUE(fs::is_regular_file(target + "/moved/sub/b.txt"));
  EXPECT_EQ(Call(0x7139, target + "/real/sub/made").carry, false);
  EXPECT_TRUE(fs::is_directory(target + "/moved/sub/made"));
  // A new pass walks afresh and meets the link.
  SetPathAnchor(target.c_str(), TRUE);
  EXPECT_EQ(Create(target + "/real/sub/c.txt"), 5);
  EXPECT_TRUE(fs::is_empty(outside + "/sub"));
}

TEST_F(DosReuseTest, RemovedFoldersAreWalkedAfresh) {
  ASSERT_EQ(Create(target + "/real/sub/a.txt"), 0);
  fs::remove_all(target + "/real");
  fs::create_directories(target + "/real/sub");
  EXPECT_EQ(Create(target + "/real/sub/b.txt"), 0);
  EXPECT_TRUE(fs::is_regular_file(target + "/real/sub/b.txt"));

  // The anchor itself, removed and made again; then a folder made in a removed one.
  fs::remove_all(target);
  fs::create_directories(target + "/real");
  EXPECT_FALSE(Call(0x7139, target + "/real/sub").carry);
  EXPECT_TRUE(fs::is_directory(target + "/real/sub"));
  fs::remove_all(target + "/real");
  EXPECT_EQ(Create(target + "/real/sub/c.txt"), 3);  // really gone now
}

TEST_F(DosReuseTest, FindsInKeptFoldersAnswerAsByPath) {
  fs::create_symlink(outside + "/nothing", target + "/real/dangling");
  WriteFile(target + "/real/notes.txt", "12345");
  ASSERT_EQ(Create(target + "/real/new.txt"), 0);  // keeps target/real open
  unsigned char record[318];
  struct Case {
    std::string path;
    WORD code;  // 0 found
  };
  const Case cases[] = {
      {target + "/real/notes.txt", 0},
      {target + "/real/new.txt", 0},
      {target + "/real/dangling", 0},
      {target + "/real/missing", 2},
      {target + "/real/sub", 0},
      {target + "/gone/missing", 3},
  };
  for (const Case& c : cases) {
    DosRegs regs;
    regs.ax = 0x714E;
    regs.cx = 0x0016;
    regs.ds = const_cast<char*>(c.path.c_str());
    regs.es = record;
    regs.carry = true;
    DOS3Call(regs);
    EXPECT_EQ(regs.carry ? regs.ax : 0, c.code) << c.path;
    if (!regs.carry) Call(0x71A1, "", regs.ax);
  }
}

// In a folder this layer made, the names it made since are found and the others are not,
// without a look; a new pass looks again and finds what was put there by other means.
TEST_F(DosReuseTest, FindsInFoldersMadeHereKnowWhatWasMade) {
  const std::string made = target + "/made";
  ASSERT_FALSE(Call(0x7139, made).carry);
  ASSERT_FALSE(Call(0x7139, made + "/inner").carry);
  ASSERT_EQ(Create(made + "/a.txt"), 0);  // keeps target/made open
  EXPECT_EQ(Find(made + "/a.txt"), 0);
  EXPECT_EQ(Find(made + "/inner"), 0);
  EXPECT_EQ(Find(made + "/b.txt"), 2);
  ASSERT_EQ(Create(made + "/b.txt"), 0);
  EXPECT_EQ(Find(made + "/b.txt"), 0);
  ASSERT_EQ(Create(made + "/inner/c.txt"), 0);  // a folder made here, entered later
  EXPECT_EQ(Find(made + "/inner/c.txt"), 0);
  EXPECT_EQ(Find(made + "/inner/d.txt"), 2);
  EXPECT_EQ(Find(made + "/inner/none/d.txt"), 3);
  EXPECT_EQ(Find(made + "/none/deeper/d.txt"), 3);
  ASSERT_EQ(Create(made + "/x.txt"), 0);  // the kept folder is made again, inner is not
  EXPECT_EQ(Find(made + "/inner/c.txt"), 0);
  EXPECT_EQ(Find(made + "/inner/none/d.txt"), 3);
  // A folder that was there before is looked at: a file put there by other means is found.
  WriteFile(target + "/real/other.txt", "x");
  ASSERT_EQ(Create(target + "/real/new.txt"), 0);
  EXPECT_EQ(Find(target + "/real/other.txt"), 0);

  WriteFile(made + "/inner/d.txt", "x");
  SetPathAnchor(target.c_str(), TRUE);
  ASSERT_EQ(Create(made + "/inner/e.txt"), 0);
  EXPECT_EQ(Find(made + "/inner/d.txt"), 0);
}

// A folder just made joins the kept ones at once: the first file made in it needs no walk
// and goes into the folder that was made, even when its name has since become a link, and
// the names in it are known without a look, as in every folder made here. A neighbour
// made next takes its place; the first is then walked afresh and meets the link.
TEST_F(DosReuseTest, FolderJustMadeIsKeptAsMade) {
  ASSERT_FALSE(Call(0x7139, target + "/real/new").carry);
  fs::rename(target + "/real/new", target + "/moved");
  fs::create_directory_symlink(outside, target + "/real/new");
  EXPECT_EQ(Find(target + "/real/new/a.txt"), 2);
  EXPECT_EQ(Create(target + "/real/new/a.txt"), 0);
  EXPECT_TRUE(fs::is_regular_file(target + "/moved/a.txt"));
  EXPECT_TRUE(fs::is_empty(outside));

  ASSERT_FALSE(Call(0x7139, target + "/real/second").carry);
  WriteFile(target + "/real/second/other.txt", "x");
  EXPECT_EQ(Find(target + "/real/second/other.txt"), 2);
  EXPECT_EQ(Create(target + "/real/second/b.txt"), 0);
  EXPECT_EQ(Create(target + "/real/sub/c.txt"), 0);
  EXPECT_TRUE(fs::is_regular_file(target + "/real/second/b.txt"));
  EXPECT_TRUE(fs::is_regular_file(target + "/real/sub/c.txt"));
  EXPECT_EQ(Create(target + "/real/new/d.txt"), 5);
  EXPECT_TRUE(fs::is_empty(outside));
}

// Many names in one folder made here, many of them the start of others: each made one is
// known, and no other is taken for one of them. The names put there by other means show it:
// within the pass they are answered as not there, since this layer did not make them.
TEST_F(DosReuseTest, ManyNamesMadeInOneFolderAreEachKnown) {
  const std::string many = target + "/many/";
  ASSERT_FALSE(Call(0x7139, target + "/many").carry);
  for (int i = 0; i < 700; ++i) {
    std::string name = many + "n" + std::to_string(i);
    if (i % 7 == 3) ASSERT_FALSE(Call(0x7139, name).carry) << name;
    else ASSERT_EQ(Create(name), 0) << name;
  }
  const char* others[] = {"n", "n7000", "n00", "n1x", "n699.", "N1", "m1"};
  for (const char* other : others) WriteFile(many + other, "x");
  for (int i = 0; i < 700; ++i) EXPECT_EQ(Find(many + "n" + std::to_string(i)), 0) << i;
  for (const char* other : others) EXPECT_EQ(Find(many + other), 2) << other;
  EXPECT_EQ(Find(many + "n3/inner"), 2);   // in a folder made here, empty
  EXPECT_EQ(Find(many + "n4/inner"), 3);   // n4 is a file
  EXPECT_EQ(Find(many + "n7000/inner"), 3);
}

TEST_F(DosReuseTest, ReadAheadGivesTheBytesAndPositionsOfPlainCalls) {
  std::string data;
  for (int i = 0; i < 200000; ++i) data += static_cast<char>('a' + (i * 7 + i / 251) % 26);
  std::string name = target + "/real/data.bin";
  WriteFile(name, data);
  WORD h = Handle(Call(0x3D00, name));
  struct Step {
    int32_t seek;  // offset, when whence >= 0
    int whence;
    WORD read;
  };
  const Step steps[] = {
      {0, -1, 4},       {0, -1, 26},      {28, 1, 2048},    {0, -1, 60000},
      {0, -1, 65535},   {-70000, 1, 100}, {10, 0, 1},       {131072, 0, 3000},
      {-5, 2, 100},     {0, -1, 10},      {-199990, 2, 65535}, {1, 1, 0},
  };
  size_t model = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "at " << model << " seek " << s.seek << "/" << s.whence);
    if (s.whence >= 0) {
      int64_t base = s.whence == 0 ? 0 : s.whence == 1 ? static_cast<int64_t>(model) : static_cast<int64_t>(data.size());
      model = static_cast<size_t>(base + s.seek);
      EXPECT_EQ(Seek(h, s.seek, static_cast<BYTE>(s.whence)), model);
    }
    std::string expected = data.substr(std::min(model, data.size()), s.read);
    EXPECT_TRUE(Read(h, s.read) == expected);
    model += expected.size();
  }
  EXPECT_EQ(Seek(h, 0, 1), model);
  EXPECT_EQ(Seek(h, -static_cast<int32_t>(model) - 1, 1), std::nullopt);  // before the start
  EXPECT_EQ(Seek(h, 0, 1), model);
  Call(0x3E00, "", h);
}

TEST_F(DosReuseTest, WritesThroughOtherHandlesAreSeenByReaders) {
  std::string name = target + "/real/shared.txt";
  WORD writer = Handle(Call(0x3C00, name));  // made here: never looked at until a reader comes
  Write(writer, "abcdef");
  WORD reader = Handle(Call(0x3D00, name));
  EXPECT_EQ(Read(reader, 3), "abc");
  ASSERT_EQ(Seek(writer, 1, 0), 1u);
  Write(writer, "XY");
  EXPECT_EQ(Read(reader, 3), "def");
  ASSERT_EQ(Seek(reader, 0, 0), 0u);
  EXPECT_EQ(Read(reader, 6), "aXYdef");

  WORD second = Handle(Call(0x3D01, name));  // an existing file opened for writing
  Write(second, "12345678");
  ASSERT_EQ(Seek(reader, 2, 0), 2u);
  EXPECT_EQ(Read(reader, 10), "345678");
  for (WORD h : {writer, reader, second}) Call(0x3E00, "", h);
}

// The moment as mktime finds it for the same fields, in the zone in force.
time_t MkTime(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return mktime(&t);
}

TEST_F(DosReuseTest, LocalTimesFollowEveryChangeOfOffset) {
  const char* old = getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // summer time from the last Sunday of March
  tzset();
  struct Case {
    int year, month, day, hour, minute, second;
  };
  // In order: winter and summer times in turn, the hour that does not exist in March and
  // the one that comes twice in October, each reached from either side.
  const Case cases[] = {
      {2021, 1, 15, 12, 0, 0},  {2021, 1, 15, 12, 30, 2},  {2021, 7, 1, 8, 0, 0},    {2021, 1, 16, 0, 0, 0},
      {2021, 3, 27, 2, 30, 0},  {2021, 3, 28, 1, 59, 58},  {2021, 3, 28, 2, 30, 0},  {2021, 3, 28, 3, 0, 0},
      {2021, 3, 29, 2, 30, 0},  {2021, 10, 31, 1, 59, 58}, {2021, 10, 31, 2, 30, 0}, {2021, 10, 31, 2, 0, 0},
      {2021, 10, 31, 3, 0, 0},  {2021, 10, 31, 2, 58, 0},  {2021, 11, 1, 2, 30, 0},  {2021, 10, 31, 2, 30, 0},
      {1980, 1, 1, 0, 0, 0},    {2107, 12, 31, 23, 59, 58},
  };
  std::string name = target + "/real/dated";
  WORD h = Handle(Call(0x3C00, name));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":"
                                    << c.minute << ":" << c.second);
    DosRegs regs;
    regs.ax = 0x5701;
    regs.bx = h;
    regs.dx = static_cast<WORD>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
    regs.cx = static_cast<WORD>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
    DOS3Call(regs);
    ASSERT_FALSE(regs.carry);
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, MkTime(c.year, c.month, c.day, c.hour, c.minute, c.second));
  }
  Call(0x3E00, "", h);
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
