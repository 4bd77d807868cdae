// Names and folders: the long-name call and its classic fallback, folders made and made
// current, finds with the disk transfer area restored, path forms and PathFileName.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/file_io.h"
#include "fileio/names.h"
#include "support/scoped_seam.h"
#include "support/temp_dir.h"

namespace {

// The three kinds of system a name operation meets.
enum class System { LongNames, Unsupported, Version310 };

// Call this after the seam exists and before the first name operation: the long-name decision is
// made once and then kept, so it has to be forgotten here to be made again under this seam.
// Version 0x0A03 is 3.10 with the major number in the low byte; there the long-name call is
// skipped altogether, while Unsupported lets it be tried and answered with 7100h.
void Prepare(ScopedSeam& seam, System system) {
  ResetLongNameDecision();
  if (system == System::Unsupported) seam.NoLongNames();
  if (system == System::Version310) seam->version = 0x0A03;
}

const System allSystems[] = {System::LongNames, System::Unsupported, System::Version310};

// The long-name decision and the current folder belong to the whole process, so each test starts
// with the decision undone and gives both back. TearDown leaves the temporary folder before the
// dir member is destroyed.
class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLongNameDecision();
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    cwd = here;
  }
  void TearDown() override {
    ResetLongNameDecision();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
  }
  TempDir dir;
  std::string cwd;
};

TEST_F(NamesTest, FolderCallSequences) {
  struct Case {
    uint8_t function;
    System system;
    std::vector<WORD> calls;
  };
  // The long-name function is 7100h plus the classic number: 39h is tried as 7139h and falls back
  // to 3900h. Only the 7100h answer leads to two calls.
  const Case cases[] = {
      {0x39, System::LongNames, {0x7139}},   {0x3B, System::LongNames, {0x713B}},
      {0x39, System::Unsupported, {0x7139, 0x3900}}, {0x3B, System::Unsupported, {0x713B, 0x3B00}},
      {0x39, System::Version310, {0x3900}},  {0x3B, System::Version310, {0x3B00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.function) << " system " << int(c.system));
    std::string path = dir.file("made");
    // The path is shared by the cases, and a folder left by the one before would make 39h fail.
    std::filesystem::remove(path);
    ScopedSeam seam;
    Prepare(seam, c.system);
    std::vector<std::string> paths;
    seam.AnswerDos([&](DosRegs& regs) {
      paths.push_back(static_cast<const char*>(regs.ds));
      // Returning false lets the call go on to its usual handling, so the folder is really made or
      // entered.
      return false;
    });
    // 3Bh needs a folder to enter. It is made without DOS calls, so it does not show in the
    // recorded sequence.
    if (c.function == 0x3B) std::filesystem::create_directory(path);
    EXPECT_EQ(FolderCall(path.c_str(), c.function), 0);
    EXPECT_EQ(FileError, 0);
    EXPECT_EQ(seam->dosCalls, c.calls);
    for (const auto& p : paths) EXPECT_EQ(p, path);  // the same path to each call
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // 3Bh has moved the process into the folder that the next round removes.
    ASSERT_EQ(chdir(cwd.c_str()), 0);
  }
}

// Any answer but 7100h ends the attempt, so no 3900h follows. DosError keeps the code 3 while
// FileError gets its mapped value, 2.
TEST_F(NamesTest, LongNameFolderFailureIsFinal) {
  ScopedSeam seam;
  seam.FailDos(0x7139, 3);
  EXPECT_EQ(FolderCall(dir.file("x").c_str(), 0x39), -1);
  EXPECT_EQ(FileError, 2);
  EXPECT_EQ(DosError, 3);
  EXPECT_EQ(seam->dosCalls, std::vector<WORD>{0x7139});
}

TEST_F(NamesTest, MakeDirExistingMissingParentAndNew) {
  for (System system : allSystems) {
    SCOPED_TRACE(int(system));
    ScopedSeam seam;
    Prepare(seam, system);
    std::string fresh = dir.file("fresh" + std::to_string(int(system)));
    EXPECT_EQ(MakeDir(fresh.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(fresh));
    EXPECT_EQ(MakeDir(fresh.c_str()), 0);  // already there: the refusal counts as made
    // Parents are not created on the way: the call fails and "missing" itself must not appear.
    EXPECT_EQ(MakeDir(dir.file("missing/child").c_str()), -1);
    EXPECT_EQ(FileError, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
  }
}

TEST_F(NamesTest, MakeDirFailsForTooManyOpenFilesOnly) {
  // Codes 2 and 3 fail as well as 4. Codes such as 5, which map to FileError 13, count as made,
  // because an existing folder is refused in that way too.
  const std::pair<WORD, int16_t> answers[] = {{2, -1}, {3, -1}, {4, -1}, {5, 0}, {1, 0}, {0x20, 0}};
  for (auto [code, expected] : answers) {
    ScopedSeam seam;
    seam.FailDos(0x7139, code);
    EXPECT_EQ(MakeDir("whatever"), expected) << code;
  }
}

TEST_F(NamesTest, ChangeDirAndSelectDriveAndDir) {
  for (System system : allSystems) {
    SCOPED_TRACE(int(system));
    ScopedSeam seam;
    Prepare(seam, system);
    EXPECT_EQ(ChangeDir(dir.file("missing").c_str()), -1);
    EXPECT_EQ(FileError, 2);
    EXPECT_EQ(ChangeDir(dir.path().c_str()), 0);
    // The current path comes back with links resolved, so the temporary path has to be resolved
    // before the two can be compared.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path()));
    // Leaves the folder again, so that the next system has to enter it by its own call.
    ASSERT_EQ(chdir("/"), 0);
  }
  // The drive comes from the first letter, either case; then the folder is made current.
  ResetLongNameDecision();
  ScopedSeam seam;
  std::vector<DosRegs> seen;
  std::vector<std::string> paths;
  seam.AnswerDos([&](DosRegs& regs) {
    seen.push_back(regs);
    // The drive call may carry no path, and a string must not be built from a null pointer.
    paths.push_back(regs.ds ? static_cast<const char*>(regs.ds) : "");
    regs.carry = false;
    return true;  // success, without touching the real system
  });
  EXPECT_EQ(SelectDriveAndDir("d:\\setup"), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].ax >> 8, 0x0E);
  // Drives count from 0 for A, so "d:" gives 3 and "C:" below gives 2.
  EXPECT_EQ(seen[0].dx & 0xFF, 3);
  EXPECT_EQ(seen[1].ax, 0x713B);
  EXPECT_EQ(paths[1], "d:\\setup");
  seen.clear();
  EXPECT_EQ(SelectDriveAndDir("C:\\"), 0);
  EXPECT_EQ(seen[0].dx & 0xFF, 2);
}

TEST_F(NamesTest, FileExistsOnFilesFoldersAndMissingNames) {
  WriteFile(dir.file("file.txt"), "x");
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    const char* name;
    System system;
    int16_t result;
  };
  // A folder counts as existing only for the long-name search; the classic one, reached by
  // fallback or by version, does not report it.
  const Case cases[] = {
      {"file.txt", System::LongNames, 0},    {"file.txt", System::Unsupported, 0},
      {"file.txt", System::Version310, 0},   {"folder", System::LongNames, 0},
      {"folder", System::Unsupported, -1},   {"folder", System::Version310, -1},
      {"missing", System::LongNames, -1},    {"missing", System::Version310, -1},
      {"gone/file", System::Unsupported, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " system " << int(c.system));
    ScopedSeam seam;
    Prepare(seam, c.system);
    // A value no case expects, which shows that success sets FileError to 0 instead of leaving it.
    FileError = 99;
    EXPECT_EQ(FileExists(dir.file(c.name).c_str()), c.result);
    EXPECT_EQ(FileError, c.result == 0 ? 0 : 2);
    // The long-name search is closed at once when it found something.
    EXPECT_EQ(seam.CountCalls(0x71A1), seam.CountCalls(0x714E) && c.result == 0 && c.system == System::LongNames);
  }
}

TEST_F(NamesTest, FileExistsRestoresTheDiskTransferAddress) {
  WriteFile(dir.file("present"), "x");
  unsigned char callerArea[64] = {};
  // The absent name checks that the address is also put back when the search fails.
  for (const char* name : {"present", "absent"}) {
    ScopedSeam seam;
    // Forces the classic search, which delivers its result through the disk transfer area.
    Prepare(seam, System::Unsupported);
    DosRegs set;
    set.ax = 0x1A00;
    set.ds = callerArea;
    DOS3Call(set);
    FileExists(dir.file(name).c_str());
    DosRegs get;
    get.ax = 0x2F00;
    DOS3Call(get);
    EXPECT_EQ(get.es, callerArea) << name;
    unsigned char zero[64] = {};
    EXPECT_EQ(memcmp(callerArea, zero, sizeof zero), 0) << "the caller's area was written";
    // One call is this test's own; the other two are FileExists setting its own area and restoring
    // the caller's.
    EXPECT_EQ(seam.CountCalls(0x1A), 3u);
  }
}

// Error 3 is not 7100h, so the classic search 4Eh must not be tried.
TEST_F(NamesTest, FileExistsLongNameFailureIsFinal) {
  ScopedSeam seam;
  seam.FailDos(0x714E, 3);
  EXPECT_EQ(FileExists("anything"), -1);
  EXPECT_EQ(FileError, 2);
  EXPECT_EQ(seam.CountCalls(0x4E), 0u);
}

TEST_F(NamesTest, PathFormsComeFromTheLongNameCallOrStayAsGiven) {
  struct Case {
    System system;
    const char* answer;  // what 7160h writes; null: the real service
    const char* expect;
  };
  const Case cases[] = {
      {System::LongNames, nullptr, "\\tmp\\some folder\\setup.exe"},
      {System::LongNames, "\\LONG\\FORM NAME", "\\LONG\\FORM NAME"},
      {System::LongNames, "", "\\tmp\\some folder\\setup.exe"},  // nothing converted
      {System::Unsupported, nullptr, "\\tmp\\some folder\\setup.exe"},
      {System::Version310, nullptr, "\\tmp\\some folder\\setup.exe"},
  };
  for (const Case& c : cases) {
    for (int form : {1, 2}) {
      SCOPED_TRACE(testing::Message() << int(c.system) << " form " << form << " " << (c.answer ? c.answer : "-"));
      ScopedSeam seam;
      Prepare(seam, c.system);
      if (c.answer) {
        seam.AnswerDos([&](DosRegs& regs) {
          // Other calls keep their usual handling; only the path conversion is answered here.
          if (regs.ax != 0x7160) return false;
          EXPECT_EQ(regs.cx, form);
          strcpy(static_cast<char*>(regs.es), c.answer);
          // An empty answer is reported as a failure. Since result and input are one buffer in
          // this test, the given path survives only if it is not overwritten by that answer.
          regs.carry = !*c.answer;
          return true;
        });
      }
      char buffer[261] = "\\tmp\\some folder\\setup.exe";
      if (form == 1) GetShortPath(buffer, buffer);  // one buffer as result and input
      else GetLongPath(buffer, buffer);
      EXPECT_STREQ(buffer, c.expect);
      // Unsupported still costs one call, the one answered 7100h; version 3.10 makes none.
      EXPECT_EQ(seam.CountCalls(0x7160), c.system == System::Version310 ? 0u : 1u);
    }
  }
}

TEST_F(NamesTest, PathsOf260CharactersAreRefusedBeforeAnyCall) {
  std::string path(260, 'p');
  ScopedSeam seam;
  EXPECT_EQ(FileExists(path.c_str()), -1);
  EXPECT_EQ(FileError, 22);
  EXPECT_EQ(MakeDir(path.c_str()), -1);
  EXPECT_EQ(FileError, 22);
  EXPECT_EQ(ChangeDir(path.c_str()), -1);
  EXPECT_EQ(FileError, 22);
  // Room for all 260 characters and the terminator. The filling of 'z' would show if the
  // terminator were not written.
  std::vector<char> result(400, 'z');
  // There is no error result here: a path over the limit comes back unchanged.
  GetLongPath(result.data(), path.c_str());
  EXPECT_EQ(std::string(result.data()), path);
  EXPECT_TRUE(seam->dosCalls.empty());
  // 259 characters still fit.
  std::string fits(259, 'q');
  // Not found instead of 22 shows that this name passed the length check and was looked up.
  EXPECT_EQ(FileExists(fits.c_str()), -1);
  EXPECT_EQ(FileError, 2);
}

// The limit counts characters as Windows does (UTF-16 units), not the bytes of their UTF-8
// form: 259 of them fit in any script, 260 do not; one beyond U+FFFF counts two.
TEST_F(NamesTest, PathLimitCountsCharactersNotBytes) {
  struct Case {
    const char* what;
    std::string character;  // UTF-8
    size_t units;           // UTF-16 units of one
  };
  const Case cases[] = {{"ASCII", "p", 1},
                        {"Cyrillic", "\xD0\xB4", 1},
                        {"CJK", "\xE6\xBC\xA2", 1},
                        {"beyond U+FFFF", "\xF0\x9F\x98\x80", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string fits, over;
    // For two-unit characters 259 / 2 gives 129 of them, or 258 units, and one more makes 260. The
    // CJK name that fits has 777 bytes, so a limit on bytes would refuse it.
    for (size_t i = 0; i < 259 / c.units; ++i) fits += c.character;
    over = fits;
    while (PathUnits(over.c_str()) < 260) over += c.character;
    ScopedSeam seam;
    EXPECT_EQ(PathUnits(fits.c_str()), 259 / c.units * c.units);
    EXPECT_EQ(FileExists(fits.c_str()), -1);
    EXPECT_EQ(FileError, 2);  // asked, and not there
    // One search for the name that fits. The count must still be 1 after the longer name has been
    // refused twice.
    EXPECT_EQ(seam->dosCalls.size(), 1u);
    EXPECT_EQ(FileExists(over.c_str()), -1);
    EXPECT_EQ(FileError, 22);
    EXPECT_EQ(MakeDir(over.c_str()), -1);
    EXPECT_EQ(FileError, 22);
    EXPECT_EQ(seam->dosCalls.size(), 1u);  // no call for the longer ones
  }
}

TEST_F(NamesTest, VolumeHasLongNamesAsksAboutDriveC) {
  EXPECT_EQ(VolumeHasLongNames(), 1u);  // the real system
  struct Case {
    bool carry;
    WORD flags;
    uint16_t expected;
  };
  // Bit 4000h alone decides: 4003h still gives 1 and 0003h gives 0. A set carry gives 0 whatever
  // the flags say.
  const Case cases[] = {{false, 0x4000, 1}, {false, 0x4003, 1}, {false, 0x0003, 0}, {true, 0x4000, 0}};
  for (const Case& c : cases) {
    ScopedSeam seam;
    std::string root;
    seam.AnswerDos([&](DosRegs& regs) {
      root = static_cast<const char*>(regs.ds);
      regs.carry = c.carry;
      regs.ax = c.carry ? DOS_UNSUPPORTED : 0;
      regs.bx = c.flags;
      return true;
    });
    // With this version the other name operations skip their long-name call, yet 71A0h must still
    // be made.
    seam->version = 0x0A03;  // the volume query does not depend on the long-name decision
    EXPECT_EQ(VolumeHasLongNames(), c.expected);
    EXPECT_EQ(root, "C:\\");
    EXPECT_EQ(seam->dosCalls, std::vector<WORD>{0x71A0});
  }
}

TEST(PathFileNameTest, PartAfterTheLastSeparator) {
  // Both kinds of slash separate. One in the first position does not count, so "\root" and "/"
  // come back whole, while "folder\" gives an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\dir\\file.txt", "file.txt"}, {"/home/me/setup", "setup"}, {"dir/sub\\name", "name"},
      {"name.zip", "name.zip"},          {"folder\\", ""},             {"", ""},
      {"\\root", "\\root"},              {"/", "/"},                   {"a\\b", "b"},
  };
  for (auto [path, expected] : cases) {
    EXPECT_STREQ(PathFileName(path), expected) << path;
    const char* part = PathFileName(path);
    // The result points into the given string and is no copy. For "folder\" it is the terminator
    // itself, hence the <= at the upper end.
    EXPECT_TRUE(part >= path && part <= path + strlen(path));
  }
}

}  // namespace
