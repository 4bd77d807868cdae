// Finding the program's own file from the name it was started under, as the shell found
// it: names with a folder, PATH with its empty and relative entries, links.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/posix/own_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The file ProgramFileFromName finds, or "" for none.
std::string Found(const std::string& argv0, const std::string& startFolder, const char* path) {
  char file[PATH_MAX];
  return posix::ProgramFileFromName(argv0.c_str(), startFolder.c_str(), path, file) ? file : "";
}

struct NameCase {
  const char* what;
  const char* argv0;
  const char* startFolder;  // below the test's folder; null: none could be had
  const char* path;         // PATH; "@" stands for the test's folder
  const char* found;        // below the test's folder; "" for none
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

// The test's folder:
//   start/prog, start/bin/prog, start/link -> ../c/prog   executable
//   a/prog                                                 not executable
//   b/prog/                                                a folder
//   c/prog, d/prog                                         executable
class ProgramFromName : public ::testing::TestWithParam<NameCase> {
 protected:
  void SetUp() override {
    for (const char* folder : {"start/bin", "a", "b/prog", "c", "d"})
      fs::create_directories(dir.file(folder));
    for (const char* program : {"start/prog", "start/bin/prog", "c/prog", "d/prog"}) Write(program, 0755);
    Write("a/prog", 0644);
    fs::create_symlink("../c/prog", dir.file("start/link"));
  }

  void Write(const char* name, mode_t mode) {
    WriteFile(dir.file(name), "#!/bin/sh\n");
    ASSERT_EQ(chmod(dir.file(name).c_str(), mode), 0);
  }

  std::string Expand(const std::string& text) const {
    std::string out;
    for (char c : text) out += c == '@' ? dir.path() : std::string(1, c);
    return out;
  }

  TempDir dir;
};

TEST_P(ProgramFromName, FindsTheFileTheShellRan) {
  const NameCase& c = GetParam();
  std::string start = c.startFolder ? dir.file(c.startFolder) : std::string();
  std::string expected = *c.found ? fs::canonical(dir.file(c.found)).string() : std::string();
  std::string path = c.path ? Expand(c.path) : std::string();
  EXPECT_EQ(Found(Expand(c.argv0), start, c.path ? path.c_str() : nullptr), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProgramFromName,
    ::testing::Values(
        // A name with a folder is taken as it stands, relative to the folder at start.
        NameCase{"relative_with_folder", "bin/prog", "start", "@/c", "start/bin/prog"},
        NameCase{"dot_slash", "./prog", "start", "@/c", "start/prog"},
        NameCase{"up_and_down", "../c/prog", "start", "@/d", "c/prog"},
        NameCase{"absolute", "@/d/prog", "start", "@/c", "d/prog"},
        NameCase{"absolute_without_start_folder", "@/d/prog", nullptr, "@/c", "d/prog"},
        NameCase{"relative_without_start_folder", "./prog", nullptr, "@/c", ""},
        NameCase{"with_folder_not_executable", "../a/prog", "start", "@/c", ""},
        NameCase{"through_a_link", "./link", "start", "@/d", "c/prog"},
        // A bare name: the first executable file of that name along PATH.
        NameCase{"path_passes_non_executable_and_folders", "prog", "start", "@/a:@/b:@/c:@/d", "c/prog"},
        NameCase{"path_empty_entry_is_start_folder", "prog", "start", "@/a::@/c", "start/prog"},
        NameCase{"path_trailing_empty_entry", "prog", "start", "@/a:", "start/prog"},
        NameCase{"path_relative_entry_below_start_folder", "prog", "start", "bin:@/c", "start/bin/prog"},
        NameCase{"path_relative_entry_without_start_folder", "prog", nullptr, "bin:@/c", "c/prog"},
        NameCase{"path_link", "link", "start", ":@/d", "c/prog"},
        NameCase{"path_without_the_program", "prog", "start", "@/a:@/b", ""},
        NameCase{"bare_name_not_in_start_folder_without_empty_entry", "prog", "start", "@/a", ""},
        NameCase{"empty_name", "", "start", "@/c", ""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.what); });

// Without PATH the C library's default search path is taken, as execvp does: a shell is
// found there, and a program only in the start folder is not.
TEST(ProgramFromNameDefaultPath, UnsetPathSearchesTheSystemFolders) {
  std::string shell = Found("sh", "/", nullptr);
  ASSERT_FALSE(shell.empty());
  EXPECT_EQ(shell, fs::canonical(shell).string());
  EXPECT_EQ(shell.front(), '/');
  TempDir dir;
  WriteFile(dir.file("only-here"), "#!/bin/sh\n");
  ASSERT_EQ(chmod(dir.file("only-here").c_str(), 0755), 0);
  EXPECT_EQ(Found("only-here", dir.path(), nullptr), "");
  EXPECT_EQ(Found("only-here", dir.path(), ""),
            fs::canonical(dir.file("only-here")).string());
}

}  // namespace
