// zip64 archives in the walk: local headers whose sizes are at the mark with the zip64
// block behind the name, descriptors with 8-byte sizes, the zip64 end record and its
// locator between the central directory and the end record, offsets past 4 GiB. Each
// damaged form ends the pass with the read error or "Invalid ZIP header" and never writes
// a file from the wrong bytes.
//
// The archives are handmade: mksfx makes zip64 only where it is needed, and these cases
// need damaged or gigabyte-sized records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "extract/pass_fixture.h"
#include "extract/zip_builder.h"
#include "spine/sfx_state.h"
#include "support/temp_dir.h"

namespace {

void Add16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void Add32(std::string& out, uint32_t v) {
  Add16(out, static_cast<uint16_t>(v));
  Add16(out, static_cast<uint16_t>(v >> 16));
}
void Add64(std::string& out, uint64_t v) {
  Add32(out, static_cast<uint32_t>(v));
  Add32(out, static_cast<uint32_t>(v >> 32));
}

struct Zip64Entry {
  std::string name;
  std::string data;     // stored
  uint64_t hole = 0;    // instead of data: this many bytes of nothing (a hole in the file)
  bool descriptor = false;  // bit 3: sizes behind the data, 8 bytes each
};

// What the damaged cases change.
struct Damage {
  int64_t locatorShift = 0;                // added to the offset the locator names
  std::optional<uint64_t> zip64RecordSize;  // instead of the true size field
  std::optional<uint32_t> localCompressed;  // a value instead of the mark (block unchanged)
  uint16_t blockSize = 16;                  // of the local zip64 block (fewer: values missing)
  bool blockPastExtra = false;              // the block claims more than the extra field holds
  bool dropLocator = false;                 // the zip64 end record without its locator
};

// The archive as pieces at their offsets (the holes of big entries between them) and its
// length.
struct Image {
  std::vector<std::pair<uint64_t, std::string>> pieces;
  uint64_t length = 0;
  std::string Flat() const {
    std::string bytes(length, '\0');
    for (const auto& [at, piece] : pieces) bytes.replace(at, piece.size(), piece);
    return bytes;
  }
};

Image BuildZip64(const std::vector<Zip64Entry>& entries, const Damage& damage = {}) {
  Image image;
  std::string pending;  // bytes from image.length on
  uint64_t at = 0;
  auto flush = [&] {
    if (!pending.empty()) image.pieces.emplace_back(at - pending.size(), pending);
    pending.clear();
  };
  std::vector<uint64_t> offsets;
  std::vector<uint32_t> crcs;
  for (const Zip64Entry& e : entries) {
    uint64_t size = e.hole ? e.hole : e.data.size();
    uint32_t crc = e.hole ? 0 : ZipCrc(e.data);
    offsets.push_back(at);
    crcs.push_back(crc);
    std::string h;
    Add32(h, 0x04034B50);
    Add16(h, 45);
    Add16(h, e.descriptor ? 0x0008 : 0);
    Add16(h, 0);  // stored
    Add16(h, 0x7A3C);
    Add16(h, 0x5A2E);
    Add32(h, crc);
    Add32(h, damage.localCompressed ? *damage.localCompressed : 0xFFFFFFFF);
    Add32(h, 0xFFFFFFFF);
    Add16(h, static_cast<uint16_t>(e.name.size()));
    Add16(h, static_cast<uint16_t>(4 + damage.blockSize));
    h += e.name;
    Add16(h, 0x0001);
    Add16(h, static_cast<uint16_t>(damage.blockSize + (damage.blockPastExtra ? 4 : 0)));
    std::string values;
    Add64(values, e.descriptor ? 0 : size);
    Add64(values, size);
    h += values.substr(0, damage.blockSize);
    pending += h;
    at += h.size();
    if (e.hole) {
      flush();
      at += e.hole;
    } else {
      pending += e.data;
      at += e.data.size();
    }
    if (e.descriptor) {
      std::string d;
      Add32(d, 0x08074B50);
      Add32(d, crc);
      Add64(d, size);
      Add64(d, size);
      pending += d;
      at += d.size();
    }
  }
  uint64_t directoryStart = at;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Zip64Entry& e = entries[i];
    uint64_t size = e.hole ? e.hole : e.data.size();
    std::string c;
    Add32(c, 0x02014B50);
    Add16(c, 0x032D);
    Add16(c, 45);
    Add16(c, e.descriptor ? 0x0008 : 0);
    Add16(c, 0);
    Add16(c, 0x7A3C);
    Add16(c, 0x5A2E);
    Add32(c, crcs[i]);
    Add32(c, 0xFFFFFFFF);
    Add32(c, 0xFFFFFFFF);
    Add16(c, static_cast<uint16_t>(e.name.size()));
    Add16(c, 28);
    Add16(c, 0);
    Add16(c, 0);
    Add16(c, 0);
    Add32(c, 0);
    Add32(c, 0xFFFFFFFF);
    c += e.name;
    Add16(c, 0x0001);
    Add16(c, 24);
    Add64(c, size);
    Add64(c, size);
    Add64(c, offsets[i]);
    pending += c;
    at += c.size();
  }
  uint64_t directoryEnd = at;
  std::string tail;
  Add32(tail, 0x06064B50);
  Add64(tail, damage.zip64RecordSize ? *damage.zip64RecordSize : 44);
  Add16(tail, 0x032D);
  Add16(tail, 45);
  Add32(tail, 0);
  Add32(tail, 0);
  Add64(tail, entries.size());
  Add64(tail, entries.size());
  Add64(tail, directoryEnd - directoryStart);
  Add64(tail, directoryStart);
  if (!damage.dropLocator) {
    Add32(tail, 0x07064B50);
    Add32(tail, 0);
    Add64(tail, directoryEnd + static_cast<uint64_t>(damage.locatorShift));
    Add32(tail, 1);
  }
  Add32(tail, 0x06054B50);
  Add16(tail, 0);
  Add16(tail, 0);
  Add16(tail, 0xFFFF);
  Add16(tail, 0xFFFF);
  Add32(tail, 0xFFFFFFFF);
  Add32(tail, 0xFFFFFFFF);
  Add16(tail, 0);
  pending += tail;
  at += tail.size();
  flush();
  image.length = at;
  return image;
}

class Zip64Walk : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    sfx.overwriteAll = 1;
  }
};

const std::string kOne = "first entry\n";
const std::string kTwo(5000, 'z');

// A zip64 archive of small entries, with and without 8-byte descriptors, unzips whole.
TEST_F(Zip64Walk, SmallEntriesWithZip64RecordsUnzip) {
  UseArchiveBytes(BuildZip64({{"one.txt", kOne}, {"dir/two.bin", kTwo, 0, true}}).Flat());
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(ReadFile(Out("one.txt")), kOne);
  EXPECT_EQ(ReadFile(Out("dir/two.bin")), kTwo);
  EXPECT_EQ(sfx.filesExtracted, 2u);
}

// The archive runs past 4 GiB: an entry of 4.5 GiB that is passed over (its name climbs
// out of the folder), then the last entry behind it, its central offset in the zip64 block
// and the directory's in the zip64 end record. The walk lands exactly on it.
TEST_F(Zip64Walk, LastEntryBeyondFourGibIsFoundAndWritten) {
  Image image = BuildZip64({{"../passed-over.bin", "", (9ull << 29)}, {"last.txt", kOne}});
  ASSERT_GT(image.length, 1ull << 32);
  std::string path = temp.file("big.zip");
  if (!WriteSparseFile(path, image.length, image.pieces))
    GTEST_SKIP() << "the file system here stores holes as data";
  UseArchive(path);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(FilesBelow(target), std::vector<std::string>{"last.txt"});
  EXPECT_EQ(ReadFile(Out("last.txt")), kOne);
}

struct DamageCase {
  const char* what;
  Damage damage;
  int message;                        // MSG_READ_ERROR or MSG_INVALID_HEADER
  std::vector<std::string> written;   // what the pass wrote before it stopped
};

class Zip64Damage : public Zip64Walk, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Zip64Damage, EndsThePassWithTheMessageAndNoWrongFile) {
  const DamageCase& c = GetParam();
  UseArchiveBytes(BuildZip64({{"one.txt", kOne}, {"two.bin", kTwo}}, c.damage).Flat());
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message == MSG_READ_ERROR ? ReadErrorText()
                                                                           : Text(c.message)});
  EXPECT_EQ(FilesBelow(target), c.written);
  if (!c.written.empty()) {
    EXPECT_EQ(ReadFile(Out("one.txt")), kOne);
  }
  if (c.written.size() > 1) {
    EXPECT_EQ(ReadFile(Out("two.bin")), kTwo);
  }
}

Damage LocatorShift(int64_t shift) {
  Damage d;
  d.locatorShift = shift;
  return d;
}
Damage RecordSize(uint64_t size) {
  Damage d;
  d.zip64RecordSize = size;
  return d;
}
Damage LocalCompressed(uint32_t size) {
  Damage d;
  d.localCompressed = size;
  return d;
}
Damage BlockSize(uint16_t size) {
  Damage d;
  d.blockSize = size;
  return d;
}
Damage BlockPastExtra() {
  Damage d;
  d.blockPastExtra = true;
  return d;
}
Damage NoLocator() {
  Damage d;
  d.dropLocator = true;
  return d;
}

const std::vector<std::string> kBoth = {"one.txt", "two.bin"};

INSTANTIATE_TEST_SUITE_P(
    Records, Zip64Damage,
    ::testing::Values(
        DamageCase{"locator_points_nowhere", LocatorShift(7), MSG_INVALID_HEADER, kBoth},
        DamageCase{"locator_points_before", LocatorShift(-56), MSG_INVALID_HEADER, kBoth},
        DamageCase{"zip64_end_record_past_the_file", RecordSize(1ull << 40), MSG_READ_ERROR, kBoth},
        DamageCase{"zip64_end_record_past_every_file", RecordSize(~0ull), MSG_READ_ERROR, kBoth},
        DamageCase{"zip64_end_record_too_short", RecordSize(10), MSG_INVALID_HEADER, kBoth},
        DamageCase{"zip64_end_record_without_locator", NoLocator(), MSG_INVALID_HEADER, kBoth},
        // The local header's compressed size is a value, not the mark, and the block says
        // another: which one the data have is unknown, so nothing is written.
        DamageCase{"local_size_disagrees_with_block", LocalCompressed(3), MSG_INVALID_HEADER, {}},
        // Both sizes at the mark, one value in the block.
        DamageCase{"block_lacks_a_value", BlockSize(8), MSG_INVALID_HEADER, {}},
        DamageCase{"block_runs_past_the_extra_field", BlockPastExtra(), MSG_INVALID_HEADER, {}}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.what); });

}  // namespace
