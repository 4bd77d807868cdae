/*
 * Answers the release tests' questions about a program by running binutils on it and searching the
 * printed text, and carries a known payload through mksfx and back. MakeAndRunInto writes the
 * payload, zips it, has mksfx build a setup file, runs that and compares what comes out. Failures
 * are reported through gtest, so these functions belong inside a running test.
 */
#include "release/release_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

const std::string kReadme = "Read me first.\n";

// Computed afresh on each call with the same result, so the bytes written and those expected later
// agree: 0, 138, 25 and so on, repeating after 251.
std::string Data() {
  std::string data;
  for (int i = 0; i < 40000; ++i) data += static_cast<char>((i * 7919) % 251);
  return data;
}

}  // namespace

std::vector<std::string> NeededLibraries(const std::string& program) {
  CommandResult dynamic = RunCapture("readelf -dW " + ShellQuote(program));
  EXPECT_EQ(dynamic.status, 0) << dynamic.output;
  std::vector<std::string> needed;
  std::regex entry(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  for (std::sregex_iterator it(dynamic.output.begin(), dynamic.output.end(), entry), end; it != end; ++it)
    needed.push_back((*it)[1]);
  return needed;
}

bool HasInterpreter(const std::string& program) {
  CommandResult headers = RunCapture("readelf -lW " + ShellQuote(program));
  EXPECT_EQ(headers.status, 0) << headers.output;
  return headers.output.find(" INTERP ") != std::string::npos;
}

// One entry per match, so a tag shared by several symbols comes back several times.
std::vector<std::string> SymbolVersions(const std::string& program) {
  CommandResult symbols = RunCapture("objdump -T " + ShellQuote(program));
  std::vector<std::string> versions;
  std::regex tag(R"(\b((GLIBC|GLIBCXX|CXXABI|GCC)_[0-9][0-9.]*)\b)");
  for (std::sregex_iterator it(symbols.output.begin(), symbols.output.end(), tag), end; it != end; ++it)
    versions.push_back((*it)[1]);
  return versions;
}

// Compares part by part as numbers: for "2.4" and "2.17" the 2s tie and 4 < 17 decides. Each part
// compared must be numeric, or std::stoi throws.
bool VersionBelowOrEqual(const std::string& version, const std::string& limit) {
  std::istringstream a(version), b(limit);
  std::string x, y;
  while (true) {
    bool moreA = static_cast<bool>(std::getline(a, x, '.'));
    bool moreB = static_cast<bool>(std::getline(b, y, '.'));
    if (!moreA) return true;
    // The limit ran out first: "2.35.0" still counts as within "2.35", "2.35.1" does not.
    if (!moreB) return std::stoi(x) == 0;
    if (std::stoi(x) != std::stoi(y)) return std::stoi(x) < std::stoi(y);
  }
}

void Payload::Write(const std::string& at) {
  folder = at;
  std::filesystem::create_directories(folder + "/sub");
  WriteFile(folder + "/readme.txt", kReadme);
  WriteFile(folder + "/sub/data.bin", Data());
}

void Payload::ExpectIn(const std::string& target) const {
  EXPECT_EQ(ReadFile(target + "/readme.txt"), kReadme) << target;
  // EXPECT_TRUE keeps a mismatch from printing 40000 binary bytes.
  EXPECT_TRUE(ReadFile(target + "/sub/data.bin") == Data()) << target << "/sub/data.bin differs";
}

bool MadeFromStub(const std::string& combined, const std::string& stub) {
  std::string made = ReadFile(combined), original = ReadFile(stub);
  std::optional<SfxFileHeader> header = FindSfxHeader(original);
  return header && made.size() > original.size() && made.compare(0, header->at, original, 0, header->at) == 0;
}

// work must be an absolute path, since the run changes into it before work/out is resolved.
void MakeAndRunInto(const std::string& mksfx, const std::string& options, const std::string& work) {
  Payload payload;
  payload.Write(work + "/payload");
  ASSERT_EQ(RunCommand("cd " + ShellQuote(payload.folder) + " && zip -q -r ../in.zip ."), 0);
  CommandResult made = RunCapture(ShellQuote(mksfx) + " -o " + ShellQuote(work + "/setup") + " " +
                                  options + " " + ShellQuote(work + "/in.zip"));
  ASSERT_EQ(made.status, 0) << made.output;
  CommandResult run = RunCapture("cd " + ShellQuote(work) + " && FERROX_UI=batch ./setup /AUTO " +
                                 ShellQuote(work + "/out") + " < /dev/null");
  EXPECT_EQ(run.status, 0) << run.output;
  payload.ExpectIn(work + "/out");
}
