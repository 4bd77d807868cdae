// The walk over the archive's records: how each kind of damaged or unusual image ends the
// pass, and that a pass never overruns, hangs or loses step, whatever the cut.
#include <filesystem>
#include <functional>
#include <map>

#include "extract/pass_fixture.h"
#include "extract/zip_builder.h"
#include "spine/sfx_state.h"

namespace {

const std::string kBig(3000, 'b');  // spans two input pieces

std::vector<ZipEntrySpec> ThreeEntries() {
  return {{"first.txt", "one\n"},
          {"sub/second.bin", kBig, 8},
          {"third.txt", std::string(2049, 't')}};
}

void Patch16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

struct WalkCase {
  const char* what;
  std::function<std::string()> image;
  int code;                          // RunExtraction's result
  int message;                       // -1 none, 30 the read error, else a plain MessageText
  std::vector<std::string> written;  // files the pass leaves, complete
};

class WalkTest : public PassTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, EndsAsTheRecordsSay) {
  const WalkCase& c = GetParam();
  UseArchiveBytes(c.image());
  EXPECT_EQ(Run(), c.code);
  std::vector<std::string> expectedBoxes;
  if (c.message == 30) expectedBoxes.push_back(ReadErrorText());
  else if (c.message >= 0) expectedBoxes.push_back(Text(c.message));
  EXPECT_EQ(BoxTexts(), expectedBoxes);
  EXPECT_EQ(FilesBelow(target), c.written);
  std::map<std::string, std::string> contents = {
      {"first.txt", "one\n"}, {"sub/second.bin", kBig}, {"third.txt", std::string(2049, 't')},
      {"after.txt", "after"}};
  for (const std::string& file : c.written) EXPECT_EQ(ReadFile(Out(file)), contents[file]) << file;
  EXPECT_EQ(sfx.filesExtracted, c.written.size());
  EXPECT_EQ(sfx.extracting, 0);
  EXPECT_EQ(sfx.outputFile, 0);
}

const std::vector<std::string> kAll = {"first.txt", "sub/second.bin", "third.txt"};

INSTANTIATE_TEST_SUITE_P(
    Records, WalkTest,
    ::testing::Values(
        WalkCase{"whole", [] { return BuildZip(ThreeEntries()).bytes; }, 0, -1, kAll},
        WalkCase{"end record first", [] { return BuildZip({}).bytes; }, 0, -1, {}},
        WalkCase{"no central directory",
                 [] { return BuildZip(ThreeEntries(), false).bytes; }, 2, 30, kAll},
        WalkCase{"descriptor signature at a record",
                 [] {
                   ZipImage z = BuildZip({{"first.txt", "one\n"}}, false);
                   return z.bytes + std::string("PK\x07\x08", 4) + std::string(12, '\0');
                 },
                 2, 25, {"first.txt"}},
        WalkCase{"garbage at a record",
                 [] { return BuildZip({{"first.txt", "one\n"}}, false).bytes + "PKzz"; }, 2,
                 25, {"first.txt"}},
        WalkCase{"central comment past the end",
                 [] {
                   ZipImage z = BuildZip(ThreeEntries());
                   Patch16(z.bytes, z.centralStart + 32, 0xFFFF);
                   return z.bytes;
                 },
                 2, 30, kAll},
        WalkCase{"end comment past the end",
                 [] {
                   std::string b = BuildZip(ThreeEntries()).bytes;
                   Patch16(b, b.size() - 2, 0xFFFF);
                   return b;
                 },
                 0, -1, kAll},
        WalkCase{"tail after the end record",
                 [] { return BuildZip(ThreeEntries()).bytes + "damaged tail PK\x03\x04"; }, 0,
                 -1, kAll},
        WalkCase{"local name over 260",
                 [] { return BuildZip({{std::string(261, 'n'), "x"}}).bytes; }, 2, 25, {}},
        WalkCase{"central name over 260",
                 [] {
                   ZipImage z = BuildZip({{"first.txt", "one\n"}});
                   Patch16(z.bytes, z.centralStart + 28, 300);
                   return z.bytes;
                 },
                 2, 25, {"first.txt"}},
        WalkCase{"folder entry with data and descriptor",
                 [] {
                   return BuildZip({{"dir/", "12345", 0, 8}, {"after.txt", "after"}}).bytes;
                 },
                 0, -1, {"after.txt"}},
        WalkCase{"stream shorter than its compressed size",
                 [] {
                   ZipEntrySpec e{"first.txt", "one\n", 8};
                   e.raw = RawDeflate("one\n") + std::string(5000, 'J');
                   return BuildZip({e, {"after.txt", "after"}}).bytes;
                 },
                 0, -1, {"after.txt", "first.txt"}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += isalnum(*p) ? *p : '_';
      return name;
    });

// The encrypted row needs a password, or the missing password would be reported first.
class WalkWithPassword : public PassTest {};

TEST_F(WalkWithPassword, ShortEncryptedEntryIsRefusedAsDamaged) {
  SetPassword("pw");
  UseArchiveBytes(BuildZip({{"first.txt", "one\n", 0, 1}}).bytes);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(25)});
  EXPECT_TRUE(FilesBelow(target).empty());
}

class WalkPlacement : public PassTest {};

TEST_F(WalkPlacement, ArchiveStartsWhereTheHeaderSays) {
  std::string prefix(777, 'S');
  UseArchiveBytes(prefix + BuildZip(ThreeEntries()).bytes, 777);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(FilesBelow(target), kAll);
}

TEST_F(WalkPlacement, ArchiveStartBeyondTheFileIsAReadError) {
  UseArchiveBytes(BuildZip(ThreeEntries()).bytes, 1 << 20);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{ReadErrorText()});
}

TEST_F(WalkPlacement, TargetPathOver259IsRefused) {
  std::string deep = temp.path() + "/" + std::string(200, 'd');
  SetTarget(deep);
  std::string name(259 - deep.size(), 'n');  // exactly 259 with the separator: too long
  std::string fits = name.substr(1);
  UseArchiveBytes(BuildZip({{fits, "fits"}, {name, "too long"}}).bytes);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(25)});
  EXPECT_EQ(FilesBelow(target), std::vector<std::string>{fits});
}

// Whatever byte the archive is cut at, the pass ends with the read error (the only failure
// a cut can cause), everything before the cut is written whole, and nothing hangs.
TEST_F(WalkPlacement, CutAtEveryOffsetEndsWithReadErrorAndKeepsEarlierEntries) {
  ZipImage z = BuildZip(ThreeEntries());
  sfx.overwriteAll = 1;
  const std::vector<std::string> contents = {"one\n", kBig, std::string(2049, 't')};
  for (size_t cut = 0; cut < z.bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    std::filesystem::remove_all(target);
    seam.messageBoxes.clear();
    UseArchiveBytes(z.bytes.substr(0, cut));
    ASSERT_EQ(Run(), 2);
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{ReadErrorText()});
    for (size_t i = 0; i < kAll.size(); ++i) {
      if (z.entryEnds[i] <= cut) {
        ASSERT_EQ(ReadFile(Out(kAll[i])), contents[i]);
      }
    }
    ASSERT_EQ(sfx.outputFile, 0);
  }
}

}  // namespace
