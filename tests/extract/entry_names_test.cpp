// Entry names and target paths: the short-name character set, the path built below the
// target folder, and that no name and no planted link gets an entry outside that folder.
#include <algorithm>
#include <filesystem>

#include "extract/extract.h"
#include "extract/pass_fixture.h"
#include "extract/zip_builder.h"
#include "spine/sfx_state.h"
#include "support/case_name.h"

namespace {

// All 256 codes are tried, so a character wrongly refused fails the test just as one wrongly let
// through does. The backslash, the colon and the dot are expected to pass here, while '/' is
// refused.
TEST(IsBadNameChar, RefusesExactlyTheShortNameSet) {
  const std::string refused = "\"*+,/;<=>?[]|\x7F";
  for (int c = 0; c < 256; ++c) {
    // Control codes and the blank are covered by the range. Codes from 0x80 up are in neither
    // part, so accented letters must be accepted.
    bool expected = c <= 0x20 || refused.find(static_cast<char>(c)) != std::string::npos;
    EXPECT_EQ(IsBadNameChar(static_cast<uint8_t>(c)), expected) << "code " << c;
  }
}

struct PathCase {
  const char* folder;
  const char* name;
  const char* path;  // null: not extracted
};

class BuildPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(BuildPath, JoinsFolderAndNameWithOneSeparator) {
  const PathCase& c = GetParam();
  // BuildOutputPath takes no arguments: it reads the folder and the name from sfx and puts the
  // joined path over entryName, so both fields must be set before each call.
  lstrcpy(sfx.targetFolder, c.folder);
  lstrcpy(sfx.entryName, c.name);
  bool built = BuildOutputPath();
  EXPECT_EQ(built, c.path != nullptr);
  EXPECT_STREQ(sfx.entryName, c.path ? c.path : c.name);  // a refused name stays as it was
}

// One leading separator of the name is dropped, so "//a.txt" keeps its second one. Only a part
// that is exactly ".." is refused, which lets "..a" and "b.." through; "." is refused as the last
// part but kept in the middle. A drive letter becomes an ordinary part below the folder. With no
// folder, both leading separators of "\\srv" go, which leaves a relative path.
INSTANTIATE_TEST_SUITE_P(
    Names, BuildPath,
    ::testing::Values(PathCase{"\\t\\out", "a/b.txt", "\\t\\out\\a\\b.txt"},
                      PathCase{"\\t\\out\\", "a.txt", "\\t\\out\\a.txt"},
                      PathCase{"\\t\\out/", "/a.txt", "\\t\\out\\a.txt"},
                      PathCase{"\\t\\out", "\\a.txt", "\\t\\out\\a.txt"},
                      PathCase{"\\t\\out", "//a.txt", "\\t\\out\\\\a.txt"},
                      PathCase{"\\t\\out", "C:\\a.txt", "\\t\\out\\C:\\a.txt"},
                      PathCase{"\\t\\out", "..a/b..", "\\t\\out\\..a\\b.."},
                      PathCase{"\\t\\out", "a/./b", "\\t\\out\\a\\.\\b"},
                      PathCase{"\\t\\out", "..", nullptr},
                      PathCase{"\\t\\out", "../a", nullptr},
                      PathCase{"\\t\\out", "a/../../b", nullptr},
                      PathCase{"\\t\\out", "a\\..\\b", nullptr},
                      PathCase{"\\t\\out", "a/..", nullptr},
                      PathCase{"\\t\\out", "/..\\x", nullptr},
                      PathCase{"\\t\\out", "", nullptr},
                      PathCase{"\\t\\out", ".", nullptr},
                      PathCase{"\\t\\out", "a/.", nullptr},
                      PathCase{"", "/abs/a.txt", "abs\\a.txt"},
                      PathCase{"", "\\\\srv\\a.txt", "srv\\a.txt"}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
      // gtest accepts only letters, digits and underscores in these names and needs each to be
      // different, while the rows hold separators, dots and empty strings.
      return SpelledName(info.param.name, "empty_name") + "_into_" +
             SpelledName(info.param.folder, "no_folder");
    });

// Names that try to leave the folder, stored as written by Python's zipfile. Each is either
// written inside the target folder or not at all; the pass goes on to the last entry.
class Traversal : public PassTest {};

TEST_F(Traversal, NoNameLeavesTheTargetFolder) {
  std::string outside = temp.file("outside");
  std::string backslashed = outside;
  backslashed[0] = '\\';
  std::vector<std::string> names = {
      "../escape1", "a/../../escape2", "..\\escape3", "a\\..\\..\\escape4",
      outside + "/abs1", backslashed + "/abs2", "C:\\drive1", "C:/drive2",
      "\\\\server\\share\\unc1", "//server/share/unc2", "/", "\\", "//", ".", "", "a/..",
      "./", "last.txt"};
  std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                       "for name in sys.argv[2:]:\n    z.writestr(zipfile.ZipInfo(name), b'x')\n";
  WriteFile(temp.file("make.py"), script);
  std::string command = "python3 " + temp.file("make.py") + " " + temp.file("evil.zip");
  for (const std::string& n : names) command += " '" + n + "'";
  ASSERT_EQ(RunCommand(command), 0);

  SetTarget(temp.file("in/out"));
  UseArchive(temp.file("evil.zip"));
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(seam.messageBoxes.empty());
  // Each name passed over is noted once, in the order of the archive, as the user sees it;
  // folder entries make nothing and need no note.
  std::vector<std::string> notes;
  for (const MessageBoxCall& note : seam.notes) notes.push_back(note.text);
  std::vector<std::string> passedOver;
  for (const char* name : {"../escape1", "a/../../escape2", "../escape3", "a/../../escape4", ".", "", "a/.."})
    passedOver.push_back(Text(20, name));
  EXPECT_EQ(notes, passedOver);

  for (const std::string& entry : EverythingBelow(temp.path())) {
    if (entry == "make.py" || entry == "evil.zip" || entry == "in" || entry == "in/out") continue;
    EXPECT_EQ(entry.rfind("in/out/", 0), 0u) << entry << " is outside the target folder";
  }
  EXPECT_FALSE(std::filesystem::exists(outside));
  std::vector<std::string> expected = {"C:/drive1", "C:/drive2", "last.txt",
                                       outside.substr(1) + "/abs1", outside.substr(1) + "/abs2",
                                       "server/share/unc1", "server/share/unc2"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesBelow(target), expected);
}

// A link below the target folder, planted before the pass, is never written through: not as
// a folder on the way, not as the file itself. The target folder may itself be a link.
class Links : public PassTest {};

TEST_F(Links, LinkedFolderBelowTheTargetIsRefused) {
  std::filesystem::create_directories(target);
  std::filesystem::create_directories(temp.file("elsewhere"));
  std::filesystem::create_directory_symlink(temp.file("elsewhere"), Out("sub"));
  UseArchiveBytes(BuildZip({{"sub/planted.txt", "x"}}).bytes);
  EXPECT_EQ(Run(), 2);
  ASSERT_EQ(seam.messageBoxes.size(), 1u);
  std::string text = seam.messageBoxes[0].text;
  EXPECT_TRUE(text == Text(MSG_CANNOT_CREATE_FILE, Shown("sub/planted.txt")) || text == Text(MSG_CANNOT_CREATE_FOLDER, Shown("sub")))
      << text;
  EXPECT_TRUE(FilesBelow(temp.file("elsewhere")).empty());
}

// A link planted under an output name is replaced by the entry's file, never followed.
TEST_F(Links, LinkedFileBelowTheTargetIsReplaced) {
  std::filesystem::create_directories(target);
  WriteFile(temp.file("victim"), "precious");
  std::filesystem::create_symlink(temp.file("victim"), Out("file.txt"));
  std::filesystem::create_symlink(temp.file("missing"), Out("dangling.txt"));
  sfx.overwriteAll = 1;
  for (const char* name : {"file.txt", "dangling.txt"}) {
    SCOPED_TRACE(name);
    UseArchiveBytes(BuildZip({{name, "overwritten"}}).bytes);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(seam.messageBoxes.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Out(name))));
    EXPECT_EQ(ReadFile(Out(name)), "overwritten");
  }
  EXPECT_EQ(ReadFile(temp.file("victim")), "precious");
  EXPECT_FALSE(std::filesystem::exists(temp.file("missing")));
}

// The target is the user's choice, so a link there is followed, and the folder d is made in the
// real folder behind it.
TEST_F(Links, LinkedTargetFolderIsFollowed) {
  std::filesystem::create_directories(temp.file("real"));
  std::filesystem::create_directory_symlink(temp.file("real"), temp.file("link"));
  SetTarget(temp.file("link"));
  UseArchiveBytes(BuildZip({{"d/f.txt", "through"}}).bytes);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReadFile(temp.file("real/d/f.txt")), "through");
}

}  // namespace
