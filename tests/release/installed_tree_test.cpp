// mksfx installed like a Linux tool: `cmake --install` into a prefix and the Debian package
// unpacked into a root. In both, mksfx finds its stubs without --stub (in ../lib/ferrox
// from itself), also after the tree has moved, and the files it makes run.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "release/release_support.h"
#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The tree's files; the Windows stub goes along when the cross build has made it.
std::set<std::string> TreeFiles() {
  std::set<std::string> files = {"bin/mksfx", "lib/ferrox/sfxstub", "lib/ferrox/sfxstub-static",
                                 "share/man/man1/mksfx.1"};
  if (fs::exists(SFX_WINDOWS_STUB)) files.insert("lib/ferrox/sfxstub.exe");
  return files;
}

// The regular files below root, as paths relative to it.
std::set<std::string> FilesBelow(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

// The tree's mksfx makes a file with each stub it has, without --stub, and each runs.
void ExpectTreeWorks(const std::string& prefix, const TempDir& temp) {
  const std::string mksfx = prefix + "/bin/mksfx";
  fs::create_directories(temp.file("dynamic"));
  MakeAndRunInto(mksfx, "", temp.file("dynamic"));
  EXPECT_TRUE(MadeFromStub(temp.file("dynamic/setup"), prefix + "/lib/ferrox/sfxstub"));
  EXPECT_TRUE(HasInterpreter(temp.file("dynamic/setup")));

  fs::create_directories(temp.file("static"));
  MakeAndRunInto(mksfx, "--static", temp.file("static"));
  EXPECT_TRUE(MadeFromStub(temp.file("static/setup"), prefix + "/lib/ferrox/sfxstub-static"));
  EXPECT_FALSE(HasInterpreter(temp.file("static/setup")));
}

TEST(InstalledTree, FindsItsStubsAlsoAfterTheTreeMoved) {
  TempDir temp;
  // --strip as a packager would: the stubs' images change no more, and mksfx reads the
  // image it ships with, so the stubs' checks of themselves still hold.
  CommandResult install = RunCapture(ShellQuote(SFX_CMAKE_COMMAND) + " --install " +
                                     ShellQuote(SFX_BUILD_DIR) + " --strip --prefix " +
                                     ShellQuote(temp.file("prefix")));
  ASSERT_EQ(install.status, 0) << install.output;
  EXPECT_EQ(FilesBelow(temp.file("prefix")), TreeFiles());
  fs::rename(temp.file("prefix"), temp.file("moved"));
  ExpectTreeWorks(temp.file("moved"), temp);
}

TEST(InstalledTree, WithoutItsStubsMksfxSaysWhereItLooked) {
  TempDir temp;
  fs::create_directories(temp.file("bin"));
  fs::copy_file(MksfxPath(), temp.file("bin/mksfx"));
  WriteFile(temp.file("a.txt"), "a\n");
  for (const char* option : {"", "--static"}) {
    CommandResult made = RunCapture(ShellQuote(temp.file("bin/mksfx")) + " -o " +
                                    ShellQuote(temp.file("setup")) + " " + option + " " +
                                    ShellQuote(temp.file("a.txt")));
    EXPECT_EQ(made.status, 1) << made.output;
    EXPECT_NE(made.output.find(temp.file("lib/ferrox")), std::string::npos) << made.output;
    EXPECT_NE(made.output.find("--stub"), std::string::npos) << made.output;
    EXPECT_FALSE(fs::exists(temp.file("setup")));
  }
  CommandResult both = RunCapture(ShellQuote(MksfxPath()) + " -o x --static --stub " +
                                  ShellQuote(SFX_BUILD_DIR "/sfxstub") + " " + ShellQuote(temp.file("a.txt")));
  EXPECT_EQ(both.status, 2) << both.output;
}

// dpkg-deb's answer for one control field of the package.
std::string ControlField(const std::string& deb, const std::string& field) {
  CommandResult answer = RunCapture("dpkg-deb -f " + ShellQuote(deb) + " " + field);
  EXPECT_EQ(answer.status, 0) << answer.output;
  std::string value = answer.output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

TEST(DebianPackage, HoldsTheTreeNeedsOnlyLibcAndZlibAndWorksUnpacked) {
  TempDir temp;
  CommandResult pack = RunCapture("cd " + ShellQuote(temp.path()) + " && " + ShellQuote(SFX_CPACK_COMMAND) +
                                  " -G DEB --config " + ShellQuote(SFX_BUILD_DIR "/CPackConfig.cmake") +
                                  " -B " + ShellQuote(temp.file("out")));
  ASSERT_EQ(pack.status, 0) << pack.output;
  const std::string deb = temp.file("out/ferrox-sfx_" SFX_PROJECT_VERSION "_amd64.deb");
  ASSERT_TRUE(fs::exists(deb)) << pack.output;

  EXPECT_EQ(ControlField(deb, "Package"), "ferrox-sfx");
  EXPECT_EQ(ControlField(deb, "Version"), SFX_PROJECT_VERSION);
  EXPECT_EQ(ControlField(deb, "Architecture"), "amd64");
  // "libc6 (>= 2.34), zlib1g (>= 1:1.2.0)": the packages, whatever their versions.
  std::string depends = ControlField(deb, "Depends");
  std::set<std::string> packages;
  std::regex name(R"((?:^|,)\s*([a-z0-9.+-]+))");
  for (std::sregex_iterator it(depends.begin(), depends.end(), name), end; it != end; ++it)
    packages.insert((*it)[1]);
  EXPECT_EQ(packages, (std::set<std::string>{"libc6", "zlib1g"})) << depends;

  CommandResult list = RunCapture("dpkg-deb -c " + ShellQuote(deb));
  ASSERT_EQ(list.status, 0) << list.output;
  std::set<std::string> listed;
  std::regex file(R"(^-\S+\s+\S+\s+\d+\s+\S+\s+\S+\s+\./usr/(\S+)$)");
  std::istringstream lines(list.output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_match(line, match, file)) listed.insert(match[1]);
  }
  EXPECT_EQ(listed, TreeFiles()) << list.output;

  ASSERT_EQ(RunCommand("dpkg-deb -x " + ShellQuote(deb) + " " + ShellQuote(temp.file("root"))), 0);
  ExpectTreeWorks(temp.file("root/usr"), temp);
}

}  // namespace
