// The walk over the archive's records: how each kind of damaged or unusual image ends the
// pass, and that a pass never overruns, hangs or loses step, whatever the cut.
#include <algorithm>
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

void Patch32(std::string& bytes, size_t at, uint32_t value) {
  Patch16(bytes, at, static_cast<uint16_t>(value));
  Patch16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

struct WalkCase {
  const char* what;
  std::function<std::string()> image;
  int code;                          // RunExtraction's result
  int message;                       // -1 none, MSG_READ_ERROR, else a plain MessageText
  std::vector<std::string> written;  // files the pass leaves, complete
};

class WalkTest : public PassTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, EndsAsTheRecordsSay) {
  const WalkCase& c = GetParam();
  UseArchiveBytes(c.image());
  EXPECT_EQ(Run(), c.code);
  std::vector<std::string> expectedBoxes;
  if (c.message == MSG_READ_ERROR) expectedBoxes.push_back(ReadErrorText());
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
                 [] { return BuildZip(ThreeEntries(), false).bytes; }, 2, MSG_READ_ERROR, kAll},
        WalkCase{"descriptor signature at a record",
                 [] {
                   ZipImage z = BuildZip({{"first.txt", "one\n"}}, false);
                   return z.bytes + std::string("PK\x07\x08", 4) + std::string(12, '\0');
                 },
                 2, MSG_INVALID_HEADER, {"first.txt"}},
        WalkCase{"garbage at a record",
                 [] { return BuildZip({{"first.txt", "one\n"}}, false).bytes + "PKzz"; }, 2,
                 MSG_INVALID_HEADER, {"first.txt"}},
        WalkCase{"central comment past the end",
                 [] {
                   ZipImage z = BuildZip(ThreeEntries());
                   Patch16(z.bytes, z.centralStart + 32, 0xFFFF);
                   return z.bytes;
                 },
                 2, MSG_READ_ERROR, kAll},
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
                 [] { return BuildZip({{std::string(261, 'n'), "x"}}).bytes; }, 2,
                 MSG_INVALID_HEADER, {}},
        WalkCase{"central name over 260",
                 [] {
                   ZipImage z = BuildZip({{"first.txt", "one\n"}});
                   Patch16(z.bytes, z.centralStart + 28, ENTRY_NAME_SIZE);
                   return z.bytes;
                 },
                 2, MSG_INVALID_HEADER, {"first.txt"}},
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
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(MSG_INVALID_HEADER)});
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

// The archive is sound, so the message names the target that cannot be made, in the
// user's form, rather than blaming the archive's headers.
TEST_F(WalkPlacement, TargetPathOver259CannotBeCreated) {
  std::string deep = temp.path() + "/" + std::string(200, 'd');
  SetTarget(deep);
  std::string name(259 - deep.size(), 'n');  // exactly 259 with the separator: too long
  std::string fits = name.substr(1);
  UseArchiveBytes(BuildZip({{fits, "fits"}, {"sub/" + name, "too long"}}).bytes);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{Text(MSG_CANNOT_CREATE_FILE, Shown("sub/" + name))});
  EXPECT_EQ(FilesBelow(target), std::vector<std::string>{fits});
}

// The limit counts characters as Windows does, not bytes: a target of 200 Cyrillic
// characters (400 bytes, in two folders) takes a name that makes the path 259 characters
// long, and one more character is too long.
TEST_F(WalkPlacement, TargetPathLimitCountsCharactersNotBytes) {
  std::string cyrillic;
  for (int i = 0; i < 100; ++i) cyrillic += "\xD0\xB4";
  std::string deep = temp.path() + "/" + cyrillic + "/" + cyrillic;
  SetTarget(deep);
  size_t used = PathUnits(deep.c_str()) + 1;  // and the separator
  std::string fits, name;
  for (size_t i = used; i < 259; ++i) fits += "\xE6\xBC\xA2";  // CJK, three bytes each
  name = fits + "\xE6\xBC\xA2";
  UseArchiveBytes(BuildZip({{fits, "fits"}, {name, "too long"}}).bytes);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(22, Shown(name))});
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

// Offsets of gigabytes, in sparse files: the archive behind a hole, or an entry passed over
// whose stored size leaves a hole behind it.
class LargeOffsets : public PassTest {
 protected:
  // The program's own file: pieces at their offsets, holes elsewhere. False when holes
  // would cost disk here.
  bool UseSparseArchive(const std::vector<std::pair<uint64_t, std::string>>& pieces,
                        uint32_t start) {
    uint64_t length = 0;
    for (const auto& [offset, bytes] : pieces) length = std::max(length, offset + bytes.size());
    std::string path = temp.file("sparse.sfx");
    if (!WriteSparseFile(path, length, pieces)) return false;
    UseArchive(path, start);
    return true;
  }

  void ExpectEnd(int message, const std::vector<std::string>& written) {
    std::vector<std::string> boxes;
    if (message == 30) boxes.push_back(ReadErrorText());
    else if (message >= 0) boxes.push_back(Text(message));
    EXPECT_EQ(BoxTexts(), boxes);
    EXPECT_EQ(FilesBelow(target), written);
    for (const std::string& file : written) EXPECT_EQ(ReadFile(Out(file)), "after");
  }
};

const std::string kAfter = BuildZip({{"after.txt", "after"}}).bytes;

struct SkipCase {
  const char* what;
  uint32_t count;    // the stored size of the entry passed over
  bool entryBehind;  // the next entry lies behind that many bytes; else the file ends first
  int message;       // -1: the pass ends well and after.txt is written
};

class LargeSkip : public LargeOffsets, public ::testing::WithParamInterface<SkipCase> {};

// An entry whose name climbs out of the target folder is passed over without a question,
// by a seek over its stored size; the walk must land exactly behind it, the zip64 marker
// 0xFFFFFFFF included, and a landing past the end is the read error.
TEST_P(LargeSkip, LandsExactlyBehindThePassedOverData) {
  const SkipCase& c = GetParam();
  std::string passed = BuildZip({{"../passed-over.bin", ""}}, false).bytes;
  Patch32(passed, 18, c.count);  // compressed size
  Patch32(passed, 22, c.count);  // uncompressed size
  if (c.entryBehind) {
    if (!UseSparseArchive({{0, passed}, {passed.size() + uint64_t{c.count}, kAfter}}, 0))
      GTEST_SKIP() << "the file system here stores holes as data";
  } else {
    UseArchiveBytes(passed + kAfter);
  }
  EXPECT_EQ(Run(), c.message < 0 ? 0 : 2);
  ExpectEnd(c.message, c.message < 0 ? std::vector<std::string>{"after.txt"}
                                     : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LargeSkip,
    ::testing::Values(SkipCase{"two_gib", 0x80000000, true, -1},
                      SkipCase{"three_gib", 0xC0000000, true, -1},
                      SkipCase{"zip64_marker", 0xFFFFFFFF, true, -1},
                      SkipCase{"zip64_marker_past_the_end", 0xFFFFFFFF, false, 30}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.what); });

struct StartCase {
  const char* what;
  uint32_t start;     // archiveStart
  bool archiveThere;  // the archive lies at start; else at 0, where a walk must not begin
  bool seekFails;     // the system refuses the seek to start
  int message;        // -1: the pass ends well and after.txt is written
};

class LargeStart : public LargeOffsets, public ::testing::WithParamInterface<StartCase> {};

// The start is an unsigned offset from the start of the file, up to 4 GiB - 1; a seek the
// system refuses ends the pass whatever the offset, 0xFFFFFFFF (-1) included.
TEST_P(LargeStart, WalkBeginsAtArchiveStartOrNowhere) {
  const StartCase& c = GetParam();
  if (c.archiveThere && c.start != 0) {
    if (!UseSparseArchive({{c.start, kAfter}}, c.start))
      GTEST_SKIP() << "the file system here stores holes as data";
  } else {
    UseArchiveBytes(kAfter, c.start);
  }
  if (c.seekFails) {
    seam.dos = [](DosRegs& regs) {
      if (regs.ax != 0x4200) return false;
      regs.carry = true;
      regs.ax = 1;
      return true;
    };
  }
  EXPECT_EQ(Run(), c.message < 0 ? 0 : 2);
  ExpectEnd(c.message, c.message < 0 ? std::vector<std::string>{"after.txt"}
                                     : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Starts, LargeStart,
    ::testing::Values(StartCase{"beyond_two_gib", 0x80000007, true, false, -1},
                      StartCase{"at_the_last_offset", 0xFFFFFFFF, true, false, -1},
                      StartCase{"last_offset_past_the_end", 0xFFFFFFFF, false, false, 30},
                      StartCase{"failed_seek", 0, true, true, 31},
                      StartCase{"failed_seek_to_the_last_offset", 0xFFFFFFFF, false, true, 31}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.what); });

}  // namespace
