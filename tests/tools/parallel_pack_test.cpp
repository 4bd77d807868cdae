// mksfx packing a folder on several workers: the combined file is the same byte for byte
// whatever the number of workers (FERROX_MKSFX_JOBS), zip tools accept it, and the stub
// built beside mksfx unzips it to the files that went in. The folder holds many small
// files (some stored, some taking the smaller output of two levels), an empty one, and
// files of one and of several pieces (of 4 MB), some with a short last piece.
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t MB = 1 << 20;

// Text with repeats near and far, and stretches of noise, so that a piece's dictionary
// matters and some blocks do not compress.
std::string MixedData(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string data;
  while (data.size() < size) {
    if (random() % 8 == 0) {
      for (int i = 0; i < 3000; ++i) data += static_cast<char>(random());
    } else {
      data += "record " + std::to_string(random() % 5000) + " of " + std::to_string(seed) + "\n";
    }
  }
  data.resize(size);
  return data;
}

class ParallelPackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.file("tree/many"));
    fs::create_directories(dir.file("tree/big"));
    for (int i = 0; i < 400; ++i)
      WriteFile(dir.file("tree/many/f" + std::to_string(i) + ".txt"), MixedData(i * 97 % 9000, i));
    WriteFile(dir.file("tree/empty"), "");
    for (size_t size : {MB + 1, 4 * MB, 4 * MB + 1, 16 * MB, 17 * MB + 12345})
      WriteFile(dir.file("tree/big/" + std::to_string(size)), MixedData(size, static_cast<unsigned>(size)));
  }

  CommandResult Shell(const std::string& command) {
    return RunCapture("cd " + ShellQuote(dir.path()) + " && " + command);
  }
  // Packs the folder with the stub beside mksfx, on the given number of workers.
  std::string Pack(const std::string& output, int workers, const std::string& options = "") {
    CommandResult made = Shell("FERROX_MKSFX_JOBS=" + std::to_string(workers) + " " +
                               ShellQuote(MksfxPath()) + " -o " + output + " " + options + " tree");
    EXPECT_EQ(made.status, 0) << made.output;
    return ReadFile(dir.file(output));
  }
  void ExpectTestedBy(const std::string& command) {
    CommandResult tested = Shell(command);
    EXPECT_EQ(tested.status, 0) << command << "\n" << tested.output;
  }
  // 7-Zip finds no archive behind a stub of many MB (as a sanitizer build makes it), so it
  // tests the archive packed the same way behind a small stand-in stub.
  void SevenZipTests(int workers, const std::string& options) {
    WriteFile(dir.file("stand-in"), FakeStub(3000, {1000}));
    Pack("small-stub.sfx", workers, "--stub stand-in " + options);
    std::string password = options.empty() ? "" : " -psecret";
    ExpectTestedBy("7zz t -bso0" + password + " small-stub.sfx");
  }
  // What the stub (or a zip tool) unzipped into folder equals the tree packed.
  void ExpectSameTree(const std::string& folder) {
    CommandResult diff = Shell("diff -r tree " + folder + "/tree");
    EXPECT_EQ(diff.status, 0) << diff.output;
  }

  TempDir dir;
};

TEST_F(ParallelPackTest, SameBytesOnOneAndManyWorkersAndTheStubUnzipsThem) {
  std::string one = Pack("one.sfx", 1);
  for (int workers : {2, 3, 8}) {
    std::string many = Pack("many.sfx", workers);
    EXPECT_TRUE(one == many) << workers << " workers wrote other bytes than one";
  }
  ExpectTestedBy("unzip -tqq many.sfx");
  // Some of the small files are mostly noise that DEFLATE would not shrink: those are
  // stored, and the stub unzips them with the rest.
  CommandResult stored = Shell("unzip -Z many.sfx | grep -c '^-.* stor '");
  EXPECT_GT(std::atoi(stored.output.c_str()), 0) << stored.output;
  SevenZipTests(8, "");
  CommandResult run = Shell("FERROX_UI=batch ./many.sfx /AUTO " + ShellQuote(dir.file("x")) + " < /dev/null");
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectSameTree("x");
}

// Encryption headers are random, so two runs differ in every encrypted byte; what must hold
// is the layout (the same sizes) and that each archive opens with the password.
TEST_F(ParallelPackTest, EncryptedOnManyWorkersOpensWithThePassword) {
  std::string one = Pack("one.sfx", 1, "--zipcrypto --password secret");
  std::string many = Pack("many.sfx", 8, "--zipcrypto --password secret");
  EXPECT_EQ(one.size(), many.size());
  ExpectTestedBy("unzip -P secret -tqq many.sfx");
  SevenZipTests(8, "--zipcrypto --password secret");
  ExpectTestedBy("unzip -P secret -qq many.sfx -d y");
  ExpectSameTree("y");
  CommandResult run = Shell("echo secret | FERROX_UI=batch ./many.sfx /AUTO " + ShellQuote(dir.file("x")));
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectSameTree("x");
}

// AES entries (the default) on many workers: the same layout, and 7-Zip, bsdtar and the
// stub open them with the password.
TEST_F(ParallelPackTest, AesOnManyWorkersOpensWithThePassword) {
  std::string one = Pack("one.sfx", 1, "--password secret");
  std::string many = Pack("many.sfx", 8, "--password secret");
  EXPECT_EQ(one.size(), many.size());
  SevenZipTests(8, "--password secret");
  ExpectTestedBy("mkdir -p y && bsdtar -x -C y --passphrase secret -f many.sfx");
  ExpectSameTree("y");
  CommandResult run = Shell("echo secret | FERROX_UI=batch ./many.sfx /AUTO " + ShellQuote(dir.file("x")));
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectSameTree("x");
}

}  // namespace
