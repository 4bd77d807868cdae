// The decisions about one entry that the system or the user answers: files in use,
// existing files, folders that cannot be made, names without long-name support.
#include <algorithm>
#include <filesystem>

#include "extract/pass_fixture.h"
#include "extract/zip_builder.h"
#include "spine/sfx_state.h"

namespace {

// Three entries with data descriptors, so that every way of passing over an entry must also
// pass over its descriptor for the walk to find the next record.
std::vector<ZipEntrySpec> Entries() {
  // b.txt is the entry the tests make exist beforehand. a.txt before it shows what was done ahead
  // of the question, c.txt after it whether the walk went on past b.txt's data and descriptor.
  return {{"a.txt", "new a", 8, 8}, {"b.txt", "new b", 0, 8}, {"c.txt", "new c", 8, 8}};
}

// Gives a path in the form in which the system calls receive it, for comparison with what the
// hooks record. AnsiToOem takes no length, so the path with its terminator must fit in PATH_SIZE.
std::string OemPath(const std::string& ansi) {
  char buffer[PATH_SIZE];
  AnsiToOem(ansi.c_str(), buffer);
  return buffer;
}

struct OverwriteCase {
  int answer;
  // Run's result: 0 when the pass went through to the end, 1 when the user cancelled it.
  int code;
  std::string a, b, c;  // contents afterwards ("" when missing)
};

class Overwrite : public PassTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, TheAnswerDecidesForTheExistingFile) {
  const OverwriteCase& c = GetParam();
  std::filesystem::create_directories(target);
  WriteFile(Out("b.txt"), "old b");
  answer = [&](const MessageBoxCall&) { return c.answer; };
  UseArchiveBytes(BuildZip(Entries()).bytes);
  EXPECT_EQ(Run(), c.code);
  // An assertion, since the lines below index the first box. One box also means that a.txt and
  // c.txt, which did not exist, raised no question.
  ASSERT_EQ(seam.messageBoxes.size(), 1u);
  EXPECT_EQ(seam.messageBoxes[0].text, Text(MSG_ASK_OVERWRITE, Shown("b.txt")));
  EXPECT_EQ(seam.messageBoxes[0].caption, "Ferrox Self-Extractor");
  EXPECT_EQ(seam.messageBoxes[0].style, static_cast<UINT>(MB_YESNOCANCEL));
  // No entry has empty data, so an empty string can only mean that the file is missing.
  auto contents = [&](const std::string& f) {
    return std::filesystem::exists(Out(f)) ? ReadFile(Out(f)) : std::string();
  };
  EXPECT_EQ(contents("a.txt"), c.a);
  EXPECT_EQ(contents("b.txt"), c.b);
  EXPECT_EQ(contents("c.txt"), c.c);
}

// No keeps "old b" but still brings c.txt, so the pass stepped over b.txt and found the next
// record. Cancel stops at the question: a.txt is already written and stays, b.txt keeps its
// contents, c.txt is not reached.
INSTANTIATE_TEST_SUITE_P(Answers, Overwrite,
                         ::testing::Values(OverwriteCase{IDYES, 0, "new a", "new b", "new c"},
                                           OverwriteCase{IDNO, 0, "new a", "old b", "new c"},
                                           OverwriteCase{IDCANCEL, 1, "new a", "old b", ""}),
                         [](const ::testing::TestParamInfo<OverwriteCase>& info) {
                           // The test framework accepts only letters, digits and underscores here,
                           // hence words instead of the button codes.
                           return std::string(info.param.answer == IDYES  ? "yes"
                                              : info.param.answer == IDNO ? "no"
                                                                          : "cancel");
                         });

class Questions : public PassTest {};

TEST_F(Questions, OverwriteAllReplacesWithoutAsking) {
  std::filesystem::create_directories(target);
  WriteFile(Out("b.txt"), "old b");
  sfx.overwriteAll = 1;
  UseArchiveBytes(BuildZip(Entries()).bytes);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(seam.messageBoxes.empty());
  EXPECT_EQ(ReadFile(Out("b.txt")), "new b");
}

TEST_F(Questions, SecondPassAfterCancelStartsAgainFromTheArchiveStart) {
  std::filesystem::create_directories(target);
  WriteFile(Out("b.txt"), "old b");
  answer = [](const MessageBoxCall&) { return IDCANCEL; };
  // With 99 bytes in front, the second pass must return to offset 99, neither to the start of the
  // file nor to where the cancelled pass stopped.
  UseArchiveBytes(std::string(99, 'S') + BuildZip(Entries()).bytes, 99);
  ASSERT_EQ(Run(), 1);
  // A cancelled pass must leave no running flag and no open output file behind, or the next one
  // would start from stale state.
  EXPECT_EQ(sfx.extracting, 0);
  EXPECT_EQ(sfx.outputFile, 0);
  // a.txt now exists from the first pass and b.txt from the set-up. Without this the second pass
  // would ask again, and the answer is still Cancel.
  sfx.overwriteAll = 1;
  EXPECT_EQ(Run(), 0);
  // Three, not four: the a.txt of the cancelled pass is not carried over, because Run clears the
  // counters.
  EXPECT_EQ(sfx.filesExtracted, 3);
  EXPECT_EQ(ReadFile(Out("c.txt")), "new c");
}

struct InUseCase {
  int answer;
  int code;
  std::vector<std::string> files;  // afterwards; b.txt is the module's own file
};

class InUse : public PassTest, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(InUse, ALoadedModuleIsNeverWritten) {
  const InUseCase& c = GetParam();
  std::filesystem::create_directories(target);
  WriteFile(Out("b.txt"), "loaded");
  std::string busy = OemPath(Out("b.txt"));
  // Any non-null handle means "loaded", so the address of the seam serves as one. The comparison
  // ignores case, as DOS file names do.
  seam.moduleHandle = [&](const char* name) -> HMODULE {
    return lstrcmpi(name, busy.c_str()) == 0 ? reinterpret_cast<HMODULE>(&seam) : nullptr;
  };
  seam.moduleFileName = busy;
  answer = [&](const MessageBoxCall&) { return c.answer; };
  UseArchiveBytes(BuildZip(Entries()).bytes);
  EXPECT_EQ(Run(), c.code);
  // b.txt exists as well, yet there is a single box: the in-use message takes the place of the
  // overwrite question.
  ASSERT_EQ(seam.messageBoxes.size(), 1u);
  // The system is asked in its own form; the user reads the path in the user's form.
  EXPECT_EQ(seam.messageBoxes[0].text, Text(MSG_FILE_IN_USE, Shown("b.txt")));
  EXPECT_EQ(seam.messageBoxes[0].style, static_cast<UINT>(MB_OKCANCEL));
  EXPECT_EQ(FilesBelow(target), c.files);
  EXPECT_EQ(ReadFile(Out("b.txt")), "loaded");
}

// b.txt is in both lists because it was there before the pass. OK passes over it and goes on to
// c.txt; Cancel ends the pass with only a.txt added.
INSTANTIATE_TEST_SUITE_P(Answers, InUse,
                         ::testing::Values(InUseCase{IDOK, 0, {"a.txt", "b.txt", "c.txt"}},
                                           InUseCase{IDCANCEL, 1, {"a.txt", "b.txt"}}),
                         [](const ::testing::TestParamInfo<InUseCase>& info) {
                           return std::string(info.param.answer == IDOK ? "ok" : "cancel");
                         });

TEST_F(Questions, EncryptedEntryPassedOverNeedsNoPassword) {
  std::filesystem::create_directories(target);
  WriteFile(Out("secret.txt"), "old");
  // Flag bit 0 marks the entry as encrypted.
  ZipEntrySpec e{"secret.txt", "", 0, 1};
  e.raw = std::string(40, 'E');  // never read: the entry is passed over
  answer = [](const MessageBoxCall&) { return IDNO; };
  UseArchiveBytes(BuildZip({e, {"after.txt", "x"}}).bytes);
  EXPECT_EQ(Run(), 0);
  // The overwrite question is the whole list, so it came without any box about a password.
  // after.txt below shows that the 40 raw bytes were stepped over.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(MSG_ASK_OVERWRITE, Shown("secret.txt"))});
  EXPECT_EQ(ReadFile(Out("secret.txt")), "old");
  EXPECT_EQ(ReadFile(Out("after.txt")), "x");
}

// Folders are made from the outermost in, the target folder first; those that exist are left
// alone; one that cannot be made ends the pass naming it.
TEST_F(Questions, FoldersAreMadeOutermostFirst) {
  std::vector<std::string> made;
  // Records the folder-making calls, both the long-name form 0x7139 and the plain function 0x39.
  // Returning false lets the call go ahead, so the folders really appear.
  seam.dos = [&](DosRegs& regs) {
    if (regs.ax == 0x7139 || (regs.ax >> 8) == 0x39) made.push_back(static_cast<char*>(regs.ds));
    return false;
  };
  SetTarget(temp.file("new/out"));
  UseArchiveBytes(BuildZip({{"a/b/f1", "1"}, {"a/b/f2", "2"}, {"a/c/f3", "3"}}).bytes);
  EXPECT_EQ(Run(), 0);
  std::vector<std::string> expected;
  // The first entry needs four folders, since neither part of new/out exists. The second shares
  // a/b and adds none; the third adds just a/c.
  for (const char* folder : {"new", "new/out", "new/out/a", "new/out/a/b", "new/out/a/c"})
    expected.push_back(OemPath(temp.file(folder)));
  EXPECT_EQ(made, expected);
  EXPECT_EQ(FilesBelow(target), (std::vector<std::string>{"a/b/f1", "a/b/f2", "a/c/f3"}));
}

// After the first entry, only the folders not shared with the previous entry's folder are
// looked up (each entry's own target is looked up once, first).
TEST_F(Questions, FoldersSharedWithThePreviousEntryAreNotLookedUpAgain) {
  std::vector<std::string> lookedUp;
  // Collects the find-first calls, long-name 0x714E and plain 0x4E, which are how the pass looks a
  // path up.
  seam.dos = [&](DosRegs& regs) {
    if (regs.ax == 0x714E || (regs.ax >> 8) == 0x4E) lookedUp.push_back(static_cast<char*>(regs.ds));
    return false;
  };
  UseArchiveBytes(
      BuildZip({{"a/b/c/f1", "1"}, {"a/b/d/f2", "2"}, {"a/e/f3", "3"}, {"a/b/d/f4", "4"}, {"g/f5", "5"}}).bytes);
  EXPECT_EQ(Run(), 0);
  std::vector<std::string> expected;
  // Only the previous folder counts as known. a/b/d/f2 follows a/b/c, so just a/b/d is looked up;
  // a/e/f3 shares a. a/b/d/f4 comes after a/e, so a/b and a/b/d are looked up again although seen
  // before. g shares nothing below the target.
  for (const char* path : {"a/b/d/f2", "a/b/d", "a/e/f3", "a/e", "a/b/d/f4", "a/b", "a/b/d", "g/f5", "g"})
    expected.push_back(OemPath(Out(path)));
  // Comparison starts at the second entry's own path, leaving out the first entry's lookups. If
  // that path was never looked up, the range is empty and the comparison fails.
  auto second = std::find(lookedUp.begin(), lookedUp.end(), expected.front());
  EXPECT_EQ(std::vector<std::string>(second, lookedUp.end()), expected);
  EXPECT_EQ(FilesBelow(target), (std::vector<std::string>{"a/b/c/f1", "a/b/d/f2", "a/b/d/f4", "a/e/f3", "g/f5"}));
}

TEST_F(Questions, FolderThatCannotBeMadeEndsThePass) {
  seam.dos = [&](DosRegs& regs) {
    // Both forms of the call must fail, or falling back from one to the other would still make the
    // folder.
    if (regs.ax != 0x7139 && (regs.ax >> 8) != 0x39) return false;
    regs.ax = 3;  // path not found
    regs.carry = true;
    return true;
  };
  UseArchiveBytes(BuildZip({{"a/f", "1"}}).bytes);
  EXPECT_EQ(Run(), 2);
  // The target folder does not exist yet, so it is the first to be made and the one named, not the
  // entry's folder a.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(MSG_CANNOT_CREATE_FOLDER, target)});
}

struct ShortNameCase {
  const char* what;
  // The name as the archive holds it, in OEM bytes; the two expected names are UTF-8, as found on
  // the disk.
  std::string stored;
  std::string withoutLongNames;
  std::string withLongNames;
};

class ShortNames : public PassTest, public ::testing::WithParamInterface<ShortNameCase> {};

TEST_P(ShortNames, BadCharactersBecomeUnderscoresOnlyWithoutLongNames) {
  const ShortNameCase& c = GetParam();
  for (bool longNames : {false, true}) {
    SCOPED_TRACE(longNames ? "long names" : "short names");
    // Otherwise the file of the first round would still be listed in the second.
    std::filesystem::remove_all(target);
    seam.dos = [&](DosRegs& regs) {
      // Only the query for long-name support, 0x71A0, is refused, and only in the first round;
      // other calls go through.
      if (longNames || regs.ax != 0x71A0) return false;
      regs.ax = DOS_UNSUPPORTED;
      regs.carry = true;
      return true;
    };
    UseArchiveBytes(BuildZip({{c.stored, "data"}}).bytes);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(FilesBelow(target),
              std::vector<std::string>{longNames ? c.withLongNames : c.withoutLongNames});
  }
}

// In the first name "=[" gives two underscores and "]" one, hence z__1_.txt. In the second both
// kinds of slash separate folders in either mode. In the third the blank survives with long names,
// while DEL becomes an underscore in both modes.
INSTANTIATE_TEST_SUITE_P(
    Names, ShortNames,
    ::testing::Values(ShortNameCase{"blank_and_punctuation", "my file+x,y;z=[1].txt",
                                    "my_file_x_y_z__1_.txt", "my file+x,y;z=[1].txt"},
                      ShortNameCase{"in_folders", "dir one/sub;2\\f<g>|h?.txt",
                                    "dir_one/sub_2/f_g__h_.txt", "dir one/sub;2/f<g>|h?.txt"},
                      // Code page 437's 0x82 is e acute; DEL is no name's character.
                      ShortNameCase{"high_codes_and_allowed_marks", "caf\x82 \x7F!#$%&'()-@^_`{}~.txt",
                                    "caf\xC3\xA9__!#$%&'()-@^_`{}~.txt",
                                    "caf\xC3\xA9 _!#$%&'()-@^_`{}~.txt"}),
    [](const ::testing::TestParamInfo<ShortNameCase>& info) { return std::string(info.param.what); });

}  // namespace
