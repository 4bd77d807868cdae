// Finding a command's program on Windows, run under Wine (or Windows): the first word as
// the system's parser reads it, which PATH entries stand on their own, and the search itself
// over real files in a fresh folder under TEMP: never the current folder or a relative PATH
// entry, the extensions in the system's order, a batch file run by the system's cmd.exe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/program_search.h"
#include "platform/win32/win_api.h"

namespace {

struct SplitCase {
  const wchar_t* line;
  const wchar_t* program;
  const wchar_t* rest;
};

TEST(ProgramSearchTest, TheFirstWordIsReadAsWindowsReadsIt) {
  const SplitCase cases[] = {
      {L"hostname", L"hostname", L""},
      {L"notepad readme.txt", L"notepad", L"readme.txt"},
      {L"  \tlead  two  blanks", L"lead", L"two  blanks"},
      {L"tools\\run me.exe /q", L"tools\\run", L"me.exe /q"},  // unquoted blanks end it
      {L"\"tools\\run me.exe\" \"a b\" c", L"tools\\run me.exe", L"\"a b\" c"},
      {L"\"C:\\Program Files\"\\x.exe arg", L"C:\\Program Files\\x.exe", L"arg"},  // quotes inside
      {L"\"unclosed quote and all", L"unclosed quote and all", L""},
      {L"", L"", L""},
  };
  for (const SplitCase& c : cases) {
    std::wstring rest;
    std::wstring program = w32::CommandProgram(c.line, rest);
    EXPECT_EQ(program, c.program) << w32::Utf8(c.line);
    EXPECT_EQ(rest, c.rest) << w32::Utf8(c.line);
  }
}

TEST(ProgramSearchTest, OnlyDrivesWithRootAndNetworkPathsStandOnTheirOwn) {
  for (const wchar_t* absolute : {L"C:\\", L"c:\\tools", L"D:/bin", L"\\\\server\\share", L"//server/share"})
    EXPECT_TRUE(w32::IsAbsoluteFolder(absolute)) << w32::Utf8(absolute);
  for (const wchar_t* relative : {L"", L".", L"bin", L"..\\bin", L"C:", L"C:bin", L"\\bin", L"\\\\", L"\\\\\\x"})
    EXPECT_FALSE(w32::IsAbsoluteFolder(relative)) << w32::Utf8(relative);
}

class ProgramSearchFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* temp = std::getenv("TEMP");
    ASSERT_NE(temp, nullptr);
    folder = w32::Wide(temp) + L"\\sfx-search-test-" + std::to_wstring(std::rand());
    uint32_t error = 0;
    ASSERT_TRUE(w32::MakeFolder(folder, error));
    for (const wchar_t* sub : {L"\\cwd", L"\\abs", L"\\abs2"}) ASSERT_TRUE(w32::MakeFolder(folder + sub, error));
    savedPath = w32::EnvironmentVariable(L"PATH");
    savedFolder = w32::FullPath(L".");
    ASSERT_TRUE(w32::ChangeFolder(folder + L"\\cwd", error));
  }
  void TearDown() override {
    uint32_t error = 0;
    w32::ChangeFolder(savedFolder, error);
    SetPath(savedPath);
  }
  void Touch(const std::wstring& path) {
    w32::OpenResult made = w32::OpenFile(path, 1, w32::Disposition::CreateNew, false);
    ASSERT_NE(made.handle, nullptr) << w32::Utf8(path);
    w32::CloseFile(made.handle);
  }
  static void SetPath(const std::wstring& value) { _wputenv_s(L"PATH", value.c_str()); }

  std::wstring folder, savedPath, savedFolder;
};

TEST_F(ProgramSearchFiles, BareNamesComeFromSystemFoldersAndAbsolutePathEntriesOnly) {
  Touch(folder + L"\\cwd\\planted.exe");
  Touch(folder + L"\\cwd\\hostname.exe");
  Touch(folder + L"\\abs2\\planted.exe");
  SetPath(L"cwd;.;;" + folder + L"\\abs;\"" + folder + L"\\abs2\"");
  // The current folder and the relative entries are never searched: only the quoted
  // absolute entry has it.
  EXPECT_EQ(w32::FindProgram(L"planted"), folder + L"\\abs2\\planted.exe");
  // The system folder comes before anything on PATH and the current folder.
  std::wstring system = w32::FindProgram(L"hostname");
  EXPECT_EQ(system.rfind(w32::SystemFolder(), 0), 0u) << w32::Utf8(system);
  SetPath(L".");
  EXPECT_EQ(w32::FindProgram(L"planted"), L"");
}

TEST_F(ProgramSearchFiles, ExtensionsInTheSystemsOrderAndNamesWithAFolderInTheCurrentOne) {
  SetPath(folder + L"\\abs");
  Touch(folder + L"\\abs\\tool.cmd");
  Touch(folder + L"\\abs\\tool.bat");
  EXPECT_EQ(w32::FindProgram(L"tool"), folder + L"\\abs\\tool.bat");
  Touch(folder + L"\\abs\\tool.exe");
  EXPECT_EQ(w32::FindProgram(L"tool"), folder + L"\\abs\\tool.exe");
  EXPECT_EQ(w32::FindProgram(L"tool.cmd"), folder + L"\\abs\\tool.cmd");
  EXPECT_EQ(w32::FindProgram(L"tool.txt"), L"");  // no document is run
  uint32_t error = 0;
  ASSERT_TRUE(w32::MakeFolder(folder + L"\\cwd\\sub", error));
  Touch(folder + L"\\cwd\\sub\\own.com");
  EXPECT_EQ(w32::FindProgram(L"sub\\own"), folder + L"\\cwd\\sub\\own.com");
  EXPECT_EQ(w32::FindProgram(L".\\sub/own.com"), folder + L"\\cwd\\sub\\own.com");
  EXPECT_EQ(w32::FindProgram(L"own"), L"");  // a bare name never from the current folder
  ASSERT_TRUE(w32::MakeFolder(folder + L"\\abs\\dir.exe", error));
  EXPECT_EQ(w32::FindProgram(L"dir.exe"), L"");  // a folder is no program
}

TEST(ProgramSearchTest, ProgramsRunByTheirQuotedPathBatchFilesByTheSystemsInterpreter) {
  std::wstring program, line;
  w32::ProcessCommand(L"C:\\a b\\x.exe", L"\"one two\" three", program, line);
  EXPECT_EQ(program, L"C:\\a b\\x.exe");
  EXPECT_EQ(line, L"\"C:\\a b\\x.exe\" \"one two\" three");
  w32::ProcessCommand(L"C:\\x.exe", L"", program, line);
  EXPECT_EQ(line, L"\"C:\\x.exe\"");
  w32::ProcessCommand(L"C:\\a b\\go.BAT", L"/q", program, line);
  EXPECT_EQ(program, w32::SystemFolder() + L"\\cmd.exe");
  EXPECT_EQ(line, L"cmd.exe /d /s /c \"\"C:\\a b\\go.BAT\" /q\"");
}

}  // namespace
