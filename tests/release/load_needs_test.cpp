// What the shipped programs need from the system they run on: sfxstub only the C library
// (and no symbol newer than the oldest glibc the README promises), sfxstub-static
// nothing at all, mksfx the C library and zlib; and how large the dynamic stub may be.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>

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

// The dynamic stub keeps the loader's protections whatever its size asks: loaded at a
// random address (PIE), its table of the C library's addresses bound at load and made
// read-only (RELRO with BIND_NOW), no stack and no segment both writable and executable,
// and its code in segments of its own, apart from the headers and the read-only data.
TEST(ShippedStubs, DynamicStubKeepsTheLoadersProtections) {
  CommandResult segments = RunCapture("readelf -lW " + ShellQuote(kStub));
  ASSERT_EQ(segments.status, 0) << segments.output;
  CommandResult dynamic = RunCapture("readelf -dW " + ShellQuote(kStub));
  ASSERT_EQ(dynamic.status, 0) << dynamic.output;
  EXPECT_NE(segments.output.find(" GNU_RELRO "), std::string::npos) << segments.output;
  EXPECT_TRUE(std::regex_search(dynamic.output, std::regex(R"(\(FLAGS\)\s+.*\bBIND_NOW\b)")))
      << dynamic.output;
  EXPECT_TRUE(std::regex_search(dynamic.output, std::regex(R"(\(FLAGS_1\)\s+Flags:.*\bPIE\b)")))
      << dynamic.output;
  // Type, file offset, addresses, sizes, then the flags (R, W, E) ahead of the alignment.
  std::regex header(
      R"(^\s*(LOAD|GNU_STACK)\s+0x([0-9a-f]+)\s+\S+\s+\S+\s+\S+\s+\S+\s+([RWE ]+?)\s+0x)");
  int loads = 0, executable = 0;
  bool stack = false;
  std::istringstream lines(segments.output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, header)) continue;
    std::string flags = m[3];
    bool writes = flags.find('W') != std::string::npos, runs = flags.find('E') != std::string::npos;
    if (m[1] == "GNU_STACK") {
      stack = true;
      EXPECT_FALSE(runs) << "executable stack: " << line;
      continue;
    }
    ++loads;
    EXPECT_FALSE(writes && runs) << "writable code: " << line;
    if (runs) {
      ++executable;
      EXPECT_NE(std::stoul(m[2], nullptr, 16), 0u)
          << "code shares a page with the headers: " << line;
    }
  }
  EXPECT_TRUE(stack) << segments.output;
  EXPECT_EQ(executable, 1) << segments.output;
  // Headers, code, read-only data and the writable data each in a segment of their own.
  EXPECT_GE(loads, 4) << segments.output;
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
