// What the shipped programs need from the system they run on: sfxstub only the C library
// (and no symbol newer than the oldest glibc the README promises), sfxstub-static
// nothing at all, mksfx the C library and zlib; and how large the dynamic stub may be.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <set>

#include "release/release_support.h"
#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

const std::string kStub = SFX_BUILD_DIR "/sfxstub";
const std::string kStaticStub = SFX_BUILD_DIR "/sfxstub-static";
const std::string kCLibrary[] = {"libc.so.6", "ld-linux-x86-64.so.2", "libm.so.6"};

struct NeedsCase {
  const char* name;
  std::string program;
  std::set<std::string> allowed;
};

void PrintTo(const NeedsCase& c, std::ostream* out) { *out << c.name; }

class LoadTimeNeeds : public ::testing::TestWithParam<NeedsCase> {};

TEST_P(LoadTimeNeeds, NamesOnlyTheseLibraries) {
  const NeedsCase& c = GetParam();
  std::vector<std::string> needed = NeededLibraries(c.program);
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
  for (const std::string& library : needed)
    EXPECT_TRUE(c.allowed.count(library)) << c.program << " needs " << library;
  // Nothing of the compiler's runtime, whichever file would bring it.
  for (const std::string& version : SymbolVersions(c.program))
    EXPECT_EQ(version.rfind("GLIBC_", 0), 0u) << c.program << " takes a symbol of " << version;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LoadTimeNeeds,
    ::testing::Values(NeedsCase{"sfxstub", kStub, {std::begin(kCLibrary), std::end(kCLibrary)}},
                      NeedsCase{"mksfx", SFX_BUILD_DIR "/mksfx",
                                {"libc.so.6", "ld-linux-x86-64.so.2", "libm.so.6", "libz.so.1"}}),
    [](const ::testing::TestParamInfo<NeedsCase>& info) { return std::string(info.param.name); });

TEST(StubSymbolVersions, NoneNewerThanTheOldestGlibcItRunsOn) {
  std::vector<std::string> versions = SymbolVersions(kStub);
  ASSERT_FALSE(versions.empty());
  std::string newest = "0";
  for (const std::string& version : versions) {
    std::string number = version.substr(version.find('_') + 1);
    EXPECT_TRUE(VersionBelowOrEqual(number, SFX_GLIBC_FLOOR))
        << "sfxstub takes a symbol of " << version << ", newer than glibc " SFX_GLIBC_FLOOR;
    if (VersionBelowOrEqual(newest, number)) newest = number;
  }
  // The floor is what the README promises, and no lower than the stub needs: a floor that
  // drifted above the stub's needs would let newer symbols in unnoticed.
  EXPECT_EQ(newest, SFX_GLIBC_FLOOR);
  EXPECT_NE(ReadFile(SFX_SOURCE_DIR "/README.md").find("glibc " SFX_GLIBC_FLOOR " or newer"),
            std::string::npos);
}

TEST(StaticStub, NeedsNoLoaderAndNoLibrary) {
  EXPECT_FALSE(HasInterpreter(kStaticStub));
  EXPECT_TRUE(NeededLibraries(kStaticStub).empty());
  EXPECT_TRUE(SymbolVersions(kStaticStub).empty());
  // The dynamic stub for comparison: the same questions tell them apart.
  EXPECT_TRUE(HasInterpreter(kStub));
}

TEST(ShippedStubs, CarryNoSymbolTable) {
  if (!SFX_STRIPPED) GTEST_SKIP() << "only the release build strips the stubs";
  for (const std::string& stub : {kStub, kStaticStub}) {
    CommandResult symbols = RunCapture("nm " + ShellQuote(stub));
    EXPECT_NE(symbols.output.find("no symbols"), std::string::npos) << stub << ":\n"
                                                                    << symbols.output.substr(0, 400);
  }
}

// Every self-extracting file carries the stub: the release build of the dynamic stub, with
// all its front ends, stays within 160 KiB.
TEST(ShippedStubs, DynamicStubFitsIn160KiB) {
  if (!SFX_STRIPPED) GTEST_SKIP() << "only the release build is built for size";
  struct stat info {};
  ASSERT_EQ(stat(kStub.c_str(), &info), 0) << kStub;
  EXPECT_LE(info.st_size, 160 * 1024) << kStub << " has grown past 160 KiB";
}

}  // namespace
