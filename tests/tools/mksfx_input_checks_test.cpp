// What mksfx accepts as input and what it refuses: given archives that do not add up or
// whose entries do not decode, the needless zip64 records many tools write, names from a
// Unicode Path field, an output name that holds a file that is not an earlier output, a
// file too large for the stub, links that lead out of a packed folder, a dangling link,
// and a run ended by a signal. Combined files are checked by unzip, 7-Zip and the stub itself in batch mode.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/sfx_file.h"
#include "support/temp_dir.h"
#include "tools/mksfx_fixture.h"
#include "tools/zip_records.h"
#include "format/sfx_format.h"
#include "format/little_endian.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string CraftZip(const std::string& kind) {
  return "python3 " + ShellQuote(SFX_SOURCE_DIR "/tests/tools/craft_zip.py") + " " + kind +
         " in.zip";
}

// Names of the files a folder holds, below it, sorted ("a/b.txt").
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(folder))
    if (!item.is_directory()) names.push_back(fs::relative(item.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// The ids of the blocks of an extra field.
std::vector<uint16_t> ExtraBlockIds(const std::string& extra) {
  std::vector<uint16_t> ids;
  for (size_t at = 0; at + 4 <= extra.size();) {
    ids.push_back(static_cast<uint16_t>(static_cast<uint8_t>(extra[at]) |
                                        static_cast<uint8_t>(extra[at + 1]) << 8));
    at += 4 + (static_cast<uint8_t>(extra[at + 2]) | static_cast<uint8_t>(extra[at + 3]) << 8);
  }
  return ids;
}

// No file of the run is left: neither the output nor its temporary file.
void ExpectNoOutputLeft(const std::string& folder, const std::string& output) {
  for (const auto& item : fs::directory_iterator(folder))
    EXPECT_NE(item.path().filename().string().rfind(output, 0), 0u)
        << "left behind: " << item.path();
}

// ---------------------------------------------------------------------------------------
// A given archive must hold exactly what zip tools list from its central directory.

struct InconsistentCase {
  const char* kind;     // the case of craft_zip.py
  const char* message;  // the one line names the entry and what is wrong
};

void PrintTo(const InconsistentCase& c, std::ostream* out) { *out << c.kind; }

class InconsistentZipTest : public MksfxTest,
                            public ::testing::WithParamInterface<InconsistentCase> {};

TEST_P(InconsistentZipTest, IsRefusedWithOneLineNamingTheEntry) {
  ASSERT_EQ(Shell(CraftZip(GetParam().kind)).status, 0);
  CommandResult result = Mksfx("-o out.sfx --stub stub in.zip");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_EQ(result.output, "mksfx: " + std::string(GetParam().message) + "\n");
  ExpectNoOutputLeft(dir.path(), "out.sfx");
}

const InconsistentCase inconsistent[] = {
    // One central record listed 300 times was copied 300 times.
    {"listed_300_times",
     "data/c.txt: listed more than once in the central directory (damaged archive)"},
    {"local_name_differs", "data/b.txt: its local header names it data/B.txt (damaged archive)"},
    {"local_crc_differs", "data/b.txt: its local header has another CRC or size (damaged archive)"},
    {"local_size_differs",
     "data/b.txt: its local header has another CRC or size (damaged archive)"},
    {"local_method_differs", "data/b.txt: its local header has another method (damaged archive)"},
    {"local_flags_differ", "data/b.txt: its local header has other flags (damaged archive)"},
    {"descriptor_differs",
     "data/b.txt: data descriptor missing or not that of the entry (damaged archive)"},
    {"duplicate_names", "data/same.txt: two entries have this name"},
    {"overlap", "data/inner.txt: overlaps data/outer.bin (damaged archive)"},
    {"unlisted_first",
     "in.zip: the local header of data/a.txt at offset 0 is not listed in the central directory "
     "(damaged archive)"},
    {"unlisted_middle",
     "in.zip: the local header of data/b.txt at offset 48 is not listed in the central directory "
     "(damaged archive)"},
    // The central record's zip64 block says 5 GB, the local header a few bytes.
    {"zip64_entry_over_4gb", "data/b.txt: its local header has another CRC or size (damaged archive)"},
};

INSTANTIATE_TEST_SUITE_P(Crafted, InconsistentZipTest, ::testing::ValuesIn(inconsistent),
                         [](const auto& info) { return std::string(info.param.kind); });

// Python's zipfile writes a second entry of the same name (with a warning); the same
// archive with distinct names passes: the checks refuse what does not add up, not what
// merely looks unusual.
TEST_F(MksfxTest, DuplicateNamesFromPythonAreRefusedDistinctOnesPass) {
  auto make = [&](const std::string& second) {
    return Shell(
               "rm -f in.zip && python3 -W ignore -c \"import zipfile\n"
               "z=zipfile.ZipFile('in.zip','w')\nz.writestr('a.txt','1')\n"
               "z.writestr('" +
               second + "','2')\"")
        .status;
  };
  ASSERT_EQ(make("a.txt"), 0);
  CommandResult refused = Mksfx("-o out.sfx --stub stub in.zip");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "mksfx: a.txt: two entries have this name\n");
  ASSERT_EQ(make("b.txt"), 0);
  ExpectReadable(Build("in.zip"));
}

// ---------------------------------------------------------------------------------------
// A given archive is decoded whole before anything is written: an entry whose data do not
// decode to its CRC and size is refused, naming it. With --no-verify the same archive is
// taken, and the combined file fails unzip -t: what the decoding keeps from shipping.

std::string DamageZip(const std::string& arguments) {
  return "python3 " + ShellQuote(SFX_SOURCE_DIR "/tests/tools/damage_zip.py") + " in.zip " + arguments;
}

struct DamageCase {
  const char* name;
  const char* make;     // makes in.zip from the folder data
  const char* damage;   // the arguments of damage_zip.py
  const char* message;  // the one line, or its start where the damage decides the rest
  bool unzipFindsIt;    // unzip -t rejects the combined file made with --no-verify
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedEntryTest : public MksfxTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedEntryTest, IsRefusedNamingItUnlessNotVerified) {
  const DamageCase& c = GetParam();
  ASSERT_EQ(Shell(c.make).status, 0);
  ASSERT_EQ(Shell("unzip -tqq in.zip").status, 0) << "the archive is sound before the damage";
  ASSERT_EQ(Shell(DamageZip(c.damage)).status, 0);
  CommandResult refused = Mksfx("-o out.sfx --stub stub in.zip");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_EQ(refused.output.rfind("mksfx: " + std::string(c.message), 0), 0u) << refused.output;
  const std::string end = " (damaged archive)\n";
  EXPECT_TRUE(refused.output.size() > end.size() &&
              refused.output.compare(refused.output.size() - end.size(), end.size(), end) == 0)
      << refused.output;
  EXPECT_EQ(std::count(refused.output.begin(), refused.output.end(), '\n'), 1) << refused.output;
  ExpectNoOutputLeft(dir.path(), "out.sfx");

  CommandResult taken = Mksfx("-o out.sfx --stub stub --no-verify in.zip");
  ASSERT_EQ(taken.status, 0) << taken.output;
  if (c.unzipFindsIt) {
    EXPECT_NE(Shell("unzip -tqq out.sfx").status, 0) << "the damage did not reach the combined file";
  }
}

const DamageCase damageCases[] = {
    // A flipped byte in deflated data: the decoder stops, or the CRC differs.
    {"zip_flipped_byte", "zip -qr in.zip data", "flip data/sub/b.txt", "data/sub/b.txt: ", true},
    {"7zz_flipped_byte", "7zz a -tzip -bd -bso0 in.zip data", "flip data/sub/b.txt",
     "data/sub/b.txt: ", true},
    {"bsdtar_flipped_byte", "bsdtar -a -cf in.zip data", "flip data/sub/b.txt", "data/sub/b.txt: ",
     true},
    {"python_flipped_byte",
     "python3 -c \"import zipfile,os\nz=zipfile.ZipFile('in.zip','w',zipfile.ZIP_DEFLATED)\n"
     "for r,ds,fs in os.walk('data'):\n [z.write(os.path.join(r,f)) for f in ds+fs]\nz.close()\"",
     "flip data/sub/b.txt", "data/sub/b.txt: ", true},
    {"stored_flipped_byte", "zip -qr -0 in.zip data", "flip data/sub/b.txt",
     "data/sub/b.txt: CRC error", true},
    // Both headers agree on a size that the data exceed: decoding stops after 10 bytes
    // (unzip -t does not see it; the stub would write all of it).
    {"size_below_the_data", "zip -qr in.zip data", "size data/sub/b.txt 10",
     "data/sub/b.txt: it holds more than the 10 bytes its headers give", false},
    {"size_above_the_data", "zip -qr in.zip data", "size data/a.txt 7",
     "data/a.txt: it holds 6 bytes, not the 7 its headers give", true},
    {"stored_size_above_the_data", "zip -qr -0 in.zip data", "size data/a.txt 7",
     "data/a.txt: it holds 6 bytes, not the 7 its headers give", true},
};

INSTANTIATE_TEST_SUITE_P(Damage, DamagedEntryTest, ::testing::ValuesIn(damageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With several damaged entries the first in the directory's order is named, whatever the
// number of workers that decode them.
TEST_F(MksfxTest, FirstDamagedEntryIsNamedWhateverTheWorkers) {
  ASSERT_EQ(Shell("zip -q -0 in.zip data/sub/b.txt data/a.txt && " + DamageZip("flip data/a.txt") +
                  " && " + DamageZip("flip data/sub/b.txt"))
                .status,
            0);
  for (const char* jobs : {"1", "2", "16"}) {
    CommandResult result = Shell(std::string("FERROX_MKSFX_JOBS=") + jobs + " " +
                                 ShellQuote(MksfxPath()) + " -o out.sfx --stub stub in.zip");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(result.output, "mksfx: data/sub/b.txt: CRC error (damaged archive)\n") << jobs;
  }
}

// Encrypted entries are decoded when their password is given (--zip-password-file),
// otherwise only their headers are checked.
TEST_F(MksfxTest, EncryptedEntriesAreDecodedWithTheirPassword) {
  ASSERT_EQ(Shell("zip -qr -P secret in.zip data && echo secret > pw.txt && echo wrong > wrong.txt").status, 0);
  ExpectReadable(Build("--zip-password-file pw.txt in.zip"), "secret");
  CommandResult wrong = Mksfx("-o out.sfx --stub stub --zip-password-file wrong.txt in.zip");
  EXPECT_EQ(wrong.status, 1) << wrong.output;
  EXPECT_EQ(wrong.output.find("mksfx: data/"), 0u) << wrong.output;
  EXPECT_NE(wrong.output.find(": the password given does not open it\n"), std::string::npos) << wrong.output;

  ASSERT_EQ(Shell(DamageZip("flip data/sub/b.txt")).status, 0);
  CommandResult damaged = Mksfx("-o out.sfx --stub stub --zip-password-file - in.zip < pw.txt");
  EXPECT_EQ(damaged.status, 1) << damaged.output;
  EXPECT_EQ(damaged.output.rfind("mksfx: data/sub/b.txt: ", 0), 0u) << damaged.output;
  EXPECT_NE(damaged.output.find("(damaged archive)"), std::string::npos) << damaged.output;
  // Without the password the headers are all that can be checked.
  CommandResult headersOnly = Mksfx("-o out.sfx --stub stub in.zip");
  EXPECT_EQ(headersOnly.status, 0) << headersOnly.output;
  EXPECT_NE(Shell("unzip -tqq -P secret out.sfx").status, 0);

  CommandResult notAZip = Mksfx("-o out.sfx --stub stub --zip-password-file pw.txt data");
  EXPECT_EQ(notAZip.status, 2) << notAZip.output;
}

// A comment that holds another end record: zip tools disagree which archive they read.
TEST_F(MksfxTest, EndRecordInTheCommentIsRefused) {
  for (const char* kind : {"fits", "overlong"}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(Shell("rm -f in.zip && zip -qr in.zip data && " + DamageZip("comment ") + kind).status, 0);
    CommandResult result = Mksfx("-o out.sfx --stub stub --no-verify in.zip");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_EQ(result.output,
              "mksfx: in.zip: an end record lies in the comment of another, and zip tools "
              "disagree which one they read (ambiguous archive)\n");
    ExpectNoOutputLeft(dir.path(), "out.sfx");
  }
  // An ordinary comment stays.
  ASSERT_EQ(Shell("rm -f in.zip && zip -qr in.zip data && echo 'just a comment' | zip -qz in.zip").status, 0);
  ExpectReadable(Build("in.zip"));
  EXPECT_NE(Shell("unzip -z out.sfx").output.find("just a comment"), std::string::npos);
}

// One byte anywhere in archives from several tools set to another value, hundreds of
// times: whatever mksfx takes unzips cleanly; what it refuses, it refuses in one line and
// leaves no file. The same archives taken with --no-verify give combined files that
// unzip -t rejects.
TEST_F(MksfxTest, MutatedArchivesEitherUnzipCleanlyOrAreRefused) {
  const char* makers[] = {"zip -qr in.zip data", "7zz a -tzip -bd -bso0 in.zip data",
                          "zip -qr -0 in.zip data", "bsdtar -a -cf in.zip data"};
  uint32_t state = 2024;
  auto next = [&] { return (state = state * 1664525 + 1013904223) >> 8; };
  int taken = 0, refused = 0, brokenWithoutVerify = 0;
  for (const char* make : makers) {
    ASSERT_EQ(Shell(std::string("rm -f in.zip && ") + make).status, 0);
    const std::string original = ReadFile(dir.file("in.zip"));
    for (int i = 0; i < 60; ++i) {
      std::string mutated = original;
      // Half of them in the last 600 bytes: the central directory and the end record.
      size_t span = i % 2 ? std::min<size_t>(600, mutated.size()) : mutated.size();
      size_t at = mutated.size() - span + next() % span;
      char value = static_cast<char>(next());
      if (mutated[at] == value) value = static_cast<char>(~value);
      mutated[at] = value;
      WriteFile(dir.file("m.zip"), mutated);
      SCOPED_TRACE(std::string(make) + ": byte " + std::to_string(at));
      fs::remove(dir.file("out.sfx"));
      CommandResult result = Mksfx("-o out.sfx --stub stub m.zip");
      if (result.status == 0) {
        ++taken;
        CommandResult test = Shell("unzip -tqq out.sfx");
        EXPECT_EQ(test.status, 0) << test.output;
      } else {
        ++refused;
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        ExpectNoOutputLeft(dir.path(), "out.sfx");
        if (brokenWithoutVerify < 3 && Mksfx("-o out.sfx --stub stub --no-verify m.zip").status == 0 &&
            Shell("unzip -tqq out.sfx").status != 0)
          ++brokenWithoutVerify;
      }
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(brokenWithoutVerify, 0) << "no mutation needed the decoding";
  std::printf("%d mutated archives taken, %d refused\n", taken, refused);
}

// ---------------------------------------------------------------------------------------
// zip64 records holding only values that fit are read, and written as classic ones.

struct Zip64Maker {
  const char* name;
  const char* command;  // makes in.zip from the folder data
};

void PrintTo(const Zip64Maker& c, std::ostream* out) { *out << c.name; }

const Zip64Maker zip64Makers[] = {
    // A zip64 end record and locator, central offsets and sizes at their mark.
    {"zip_forced_zip64", "zip -qr -fz in.zip data"},
    // Behind bytes that its offsets do not count, the zip64 end record's offset is off too.
    {"zip_forced_zip64_behind_other_bytes",
     "zip -qr -fz t.zip data && (head -c 777 stub; cat t.zip) > in.zip"},
    // A zip64 end record and locator beside a classic end record with the true values.
    {"bsdtar_zip64", "bsdtar --format zip --options zip:zip64 -cf in.zip data"},
    // Local headers with sizes at their mark and the true ones in the zip64 block.
    {"python_force_zip64",
     "python3 -c \"import zipfile,os\nz=zipfile.ZipFile('in.zip','w',zipfile.ZIP_DEFLATED)\n"
     "for r,ds,fs in os.walk('data'):\n"
     " for d in ds: z.write(os.path.join(r,d))\n"
     " for f in fs:\n"
     "  p=os.path.join(r,f)\n"
     "  with open(p,'rb') as i, z.open(p,'w',force_zip64=True) as o: o.write(i.read())\n"
     "z.close()\""},
};

class NeedlessZip64Test : public MksfxTest, public ::testing::WithParamInterface<Zip64Maker> {};

TEST_P(NeedlessZip64Test, IsWrittenWithClassicRecordsAndUnzipsEverywhere) {
  ASSERT_EQ(Shell(GetParam().command).status, 0);
  std::string combined = Build("in.zip");
  ExpectReadable(combined);
  ExpectExtractsData();
  EXPECT_EQ(combined.find("PK\x06\x06"), std::string::npos) << "a zip64 end record is left";
  EXPECT_EQ(combined.find("PK\x06\x07"), std::string::npos) << "a zip64 locator is left";
  std::optional<SfxFileHeader> header = FindSfxHeader(combined);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->totalSize, dataSize);
  for (const WalkedEntry& entry : WalkCombinedFile(combined, header->archiveStart).entries) {
    EXPECT_NE(entry.compressedSize, 0xFFFFFFFF) << entry.name;
    EXPECT_NE(entry.uncompressedSize, 0xFFFFFFFF) << entry.name;
    for (uint16_t id : ExtraBlockIds(entry.localExtra)) EXPECT_NE(id, 0x0001) << entry.name;
  }

  ASSERT_EQ(Mksfx("-o setup in.zip").status, 0);
  CommandResult run = RunStub("setup", "out");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(FilesIn(dir.file("out")),
            (std::vector<std::string>{"data/a.txt", "data/empty", "data/sub/b.txt"}));
  EXPECT_EQ(ReadFile(dir.file("out/data/sub/b.txt")), ReadFile(dir.file("data/sub/b.txt")));
}

INSTANTIATE_TEST_SUITE_P(Makers, NeedlessZip64Test, ::testing::ValuesIn(zip64Makers),
                         [](const auto& info) { return std::string(info.param.name); });

// Crafted, but sound: every size, offset and count at its mark with the true values in
// zip64 blocks and records (as .NET and Java write when told to use zip64), and the data
// descriptors without signature or with 8-byte sizes that the application note allows.
class SoundCraftedZipTest : public MksfxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoundCraftedZipTest, IsWrittenWithClassicRecordsAndUnzipsEverywhere) {
  ASSERT_EQ(Shell(CraftZip(GetParam())).status, 0);
  std::string combined = Build("in.zip");
  ExpectReadable(combined);
  EXPECT_EQ(combined.find("PK\x06\x06"), std::string::npos) << "a zip64 end record is left";
  // unzip warns about the bytes in front (status 1) and extracts all the same.
  ASSERT_LE(Shell("unzip -qq in.zip -d expected").status, 1);
  ASSERT_EQ(Mksfx("-o setup in.zip").status, 0);
  CommandResult run = RunStub("setup", "out");
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> files = FilesIn(dir.file("expected"));
  EXPECT_EQ(FilesIn(dir.file("out")), files);
  for (const std::string& file : files)
    EXPECT_EQ(ReadFile(dir.file("out/" + file)), ReadFile(dir.file("expected/" + file))) << file;
}

INSTANTIATE_TEST_SUITE_P(Crafted, SoundCraftedZipTest,
                         ::testing::Values("zip64_everywhere",
                                           "zip64_everywhere_behind_other_bytes",
                                           "descriptor_without_signature",
                                           "descriptor_8_byte_sizes_without_zip64_block"),
                         [](const auto& info) { return std::string(info.param); });

// zip reading a pipe and writing to one: the entry "-" with a zip64 local block and a
// 24-byte descriptor.
TEST_F(MksfxTest, ZipFromPipeToPipeIsTaken) {
  ASSERT_EQ(Shell("cat data/sub/b.txt | zip -q - - | cat > in.zip").status, 0);
  ExpectReadable(Build("in.zip"));
  ASSERT_EQ(Mksfx("-o setup in.zip").status, 0);
  CommandResult run = RunStub("setup", "out");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadFile(dir.file("out/-")), ReadFile(dir.file("data/sub/b.txt")));
}

// Names whose bytes are those of the zip64 signatures are names: a zip64 locator counts
// only right in front of the end record, pointing to a real zip64 end record. The last
// central record's name ends exactly 20 bytes before the end record.
TEST_F(MksfxTest, EntriesNamedLikeZip64RecordsAreNames) {
  ASSERT_EQ(Shell("python3 -c \"import zipfile\nz=zipfile.ZipFile('in.zip','w')\n"
                  "z.writestr('PK\\x06\\x06','first\\n')\n"
                  "z.writestr('PK\\x06\\x07'+'0123456789abcdef','second\\n')\"")
                .status,
            0);
  std::string zip = ReadFile(dir.file("in.zip"));
  size_t endRecord = zip.rfind("PK\x05\x06");
  ASSERT_EQ(zip.compare(endRecord - 20, 4, "PK\x06\x07"), 0)
      << "the name lies where a locator would";
  ExpectReadable(Build("in.zip"));
  ASSERT_EQ(Mksfx("-o setup in.zip").status, 0);
  CommandResult run = RunStub("setup", "out");
  EXPECT_EQ(run.status, 0) << run.output;
  // Their control characters come out as '_'.
  const std::string lastName = std::string("PK__") + "0123456789abcdef";
  EXPECT_EQ(ReadFile(dir.file("out/PK__")), "first\n");
  EXPECT_EQ(ReadFile(dir.file("out/" + lastName)), "second\n");
}

// ---------------------------------------------------------------------------------------
// A Unicode Path field whose CRC matches the stored name gives the entry its UTF-8 name.

TEST_F(MksfxTest, UnicodePathFieldGivesTheNameAndTheUtf8Flag) {
  ASSERT_EQ(Shell(CraftZip("unicode_path")).status, 0);
  std::string combined = Build("in.zip");
  ExpectReadable(combined);
  const std::string name = "File 2 - \xC3\xB6.txt";
  Walk walk = WalkCombinedFile(combined, FindSfxHeader(combined)->archiveStart);
  ASSERT_EQ(walk.entries.size(), 2u);
  EXPECT_EQ(walk.entries[1].name, name);
  // The walk has checked that the central header holds the local header's flags.
  EXPECT_EQ(walk.entries[1].flags & 0x0800, 0x0800);
  EXPECT_EQ(walk.entries[0].flags & 0x0800, 0) << "an ASCII name needs no flag";
  EXPECT_NE(Shell("unzip -l out.sfx").output.find(name), std::string::npos);
  EXPECT_NE(Shell("7zz l out.sfx").output.find(name), std::string::npos);

  ASSERT_EQ(Mksfx("-o setup in.zip").status, 0);
  CommandResult run = RunStub("setup", "out");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(FilesIn(dir.file("out")), (std::vector<std::string>{"File 1.txt", name}));
  EXPECT_EQ(ReadFile(dir.file("out/" + name)), "two\n");
}

// A field whose CRC is that of another name is stale: the stored name stays, unflagged,
// and the field goes (unzip would warn about it).
TEST_F(MksfxTest, StaleUnicodePathFieldKeepsTheStoredName) {
  ASSERT_EQ(Shell(CraftZip("unicode_path_stale")).status, 0);
  std::string combined = Build("in.zip");
  ExpectReadable(combined);
  Walk walk = WalkCombinedFile(combined, FindSfxHeader(combined)->archiveStart);
  ASSERT_EQ(walk.entries.size(), 2u);
  EXPECT_EQ(walk.entries[1].name, "File 2 - \x94.txt");
  EXPECT_EQ(walk.entries[1].flags & 0x0800, 0);
}

// A field with the right CRC whose name is unsafe or not UTF-8 is not taken either: the
// stored name stays, unflagged, and the field goes, so that no reader takes that name.
class UnsafeUnicodePathTest : public MksfxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafeUnicodePathTest, KeepsTheStoredName) {
  ASSERT_EQ(Shell(CraftZip(GetParam())).status, 0);
  std::string combined = Build("in.zip");
  ExpectReadable(combined);
  Walk walk = WalkCombinedFile(combined, FindSfxHeader(combined)->archiveStart);
  ASSERT_EQ(walk.entries.size(), 2u);
  EXPECT_EQ(walk.entries[1].name, "File 2 - \x94.txt");
  EXPECT_EQ(walk.entries[1].flags & 0x0800, 0);
  for (uint16_t id : ExtraBlockIds(walk.entries[1].localExtra)) EXPECT_NE(id, 0x7075);
  CommandResult list = Shell("unzip -Z1 out.sfx");
  EXPECT_EQ(list.output, "File 1.txt\nFile 2 - \x94.txt\n");
}

INSTANTIATE_TEST_SUITE_P(Crafted, UnsafeUnicodePathTest,
                         ::testing::Values("unicode_path_dot_dot", "unicode_path_backslash_dot_dot",
                                           "unicode_path_absolute", "unicode_path_drive",
                                           "unicode_path_nul", "unicode_path_not_utf8",
                                           "unicode_path_empty"),
                         [](const auto& info) { return std::string(info.param); });

// ---------------------------------------------------------------------------------------
// The output never replaces an input, and is never packed into itself.

struct SameFileCase {
  const char* name;
  const char* setup;
  const char* arguments;  // the output, then the inputs
  const char* input;      // the input that must stay as it was
};

void PrintTo(const SameFileCase& c, std::ostream* out) { *out << c.name; }

class OutputIsAnInputTest : public MksfxTest, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(OutputIsAnInputTest, IsRefusedAndTheInputStays) {
  const SameFileCase& c = GetParam();
  ASSERT_EQ(Shell(c.setup).status, 0);
  std::string before = ReadFile(dir.file(c.input));
  CommandResult result = Mksfx("--stub stub -o " + std::string(c.arguments));
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_NE(result.output.find("is also an input"), std::string::npos) << result.output;
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  EXPECT_EQ(ReadFile(dir.file(c.input)), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputIsAnInputTest,
    ::testing::Values(
        SameFileCase{"zip_as_its_own_output", "zip -qr in.zip data", "in.zip in.zip", "in.zip"},
        SameFileCase{"file_as_its_own_output", "true", "data/a.txt data/a.txt", "data/a.txt"},
        SameFileCase{"hard_link_to_an_input", "ln data/sub/b.txt link",
                     "link data/a.txt data/sub/b.txt", "data/sub/b.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// mksfx replaces nothing but an earlier output of its own: a file that it reads (an input,
// the stub, the password file), a file inside what it packs and any other file at the
// output's name are refused with one line, and stay as they were.
struct KeptFileCase {
  const char* name;
  const char* setup;
  const char* folder;     // where mksfx runs, below the test folder
  const char* arguments;  // all of them
  const char* kept;       // the file that must stay as it was (below the test folder)
  const char* message;
};

void PrintTo(const KeptFileCase& c, std::ostream* out) { *out << c.name; }

class OutputReplacesOnlyAnEarlierOutputTest : public MksfxTest,
                                              public ::testing::WithParamInterface<KeptFileCase> {};

TEST_P(OutputReplacesOnlyAnEarlierOutputTest, OtherFilesAreRefusedAndStay) {
  const KeptFileCase& c = GetParam();
  ASSERT_EQ(Shell("MKSFX=" + ShellQuote(MksfxPath()) + " && " + c.setup).status, 0);
  std::string before = ReadFile(dir.file(c.kept));
  CommandResult result = Shell("cd " + std::string(c.folder) + " && " + ShellQuote(MksfxPath()) +
                               " " + c.arguments);
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_EQ(result.output.rfind("mksfx: ", 0), 0u) << result.output;
  EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  EXPECT_EQ(ReadFile(dir.file(c.kept)), before);
  ExpectNoOutputLeft(dir.file(fs::path(c.kept).parent_path().string()),
                     fs::path(c.kept).filename().string() + ".");
}

const char kNotOurs[] = "exists and is not a self-extracting file made by mksfx";

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputReplacesOnlyAnEarlierOutputTest,
    ::testing::Values(
        KeptFileCase{"file_inside_the_packed_folder", "true", ".", "--stub stub -o data/a.txt data",
                     "data/a.txt", kNotOurs},
        KeptFileCase{"file_inside_the_current_folder_packed", "true", "data",
                     "--stub ../stub -o a.txt .", "data/a.txt", kNotOurs},
        KeptFileCase{"password_file", "echo secret > pw.txt", ".",
                     "--stub stub -o pw.txt --password-file pw.txt data", "pw.txt",
                     "pw.txt: is also the password file (pw.txt)"},
        KeptFileCase{"stub", "true", ".", "--stub stub -o stub data", "stub",
                     "stub: is also the stub (stub)"},
        KeptFileCase{"hard_link_to_the_stub", "ln stub stub2", ".", "--stub stub -o stub2 data",
                     "stub", "stub2: is also the stub (stub)"},
        KeptFileCase{"unrelated_file", "echo notes > notes.txt", ".", "--stub stub -o notes.txt data",
                     "notes.txt", kNotOurs},
        KeptFileCase{"zip_archive_of_another_tool", "zip -qr other.zip data/sub", ".",
                     "--stub stub -o other.zip data", "other.zip", kNotOurs},
        // The stub's header record alone, without the archive that an output has behind it.
        KeptFileCase{"truncated_earlier_output",
                     "$MKSFX -o whole --stub stub data/sub && head -c 3100 whole > cut", ".",
                     "--stub stub -o cut data", "cut", kNotOurs},
        KeptFileCase{"link_to_an_earlier_output", "$MKSFX -o whole --stub stub data/sub && ln -s whole link",
                     ".", "--stub stub -o link data", "link", kNotOurs}),
    [](const auto& info) { return std::string(info.param.name); });

// Its own earlier outputs mksfx replaces, as the everyday rebuild does: with any stub,
// configuration and options.
class EarlierOutputTest : public MksfxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EarlierOutputTest, IsReplaced) {
  ASSERT_EQ(Mksfx("-o setup " + std::string(GetParam()) + " data/sub").status, 0);
  CommandResult again = Mksfx("-o setup " + std::string(GetParam()) + " data");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_NE(Shell("unzip -Z1 setup").output.find("data/a.txt"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Options, EarlierOutputTest,
                         ::testing::Values("--stub stub", "", "--no-end-check",
                                           "--intro hello --folder . --password pw"),
                         [](const auto& info) { return WordsName(info.param, "real_stub"); });

// Run twice, the second run must not pack the output of the first into the new one.
TEST_F(MksfxTest, EarlierOutputInsideThePackedFolderIsLeftOut) {
  ASSERT_EQ(Mksfx("-o data/setup --stub stub data").status, 0);
  CommandResult second = Mksfx("-o data/setup --stub stub data");
  ASSERT_EQ(second.status, 0) << second.output;
  CommandResult list = Shell("unzip -Z1 data/setup");
  EXPECT_EQ(list.output,
            "data/\ndata/a.txt\ndata/empty\ndata/emptydir/\ndata/sub/\ndata/sub/b.txt\n");
}

// ---------------------------------------------------------------------------------------
// Files of 4 GB and more, and entries that add up to more, are packed with zip64 where
// their sizes need it; the header holds the total in its wide fields, which the 32-bit
// field marks. (Sparse files: the data are zeros, packed in seconds.)

struct SizeCase {
  const char* name;
  const char* setup;
  std::vector<std::pair<std::string, uint64_t>> large;  // the large files, in order
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class LargeInputTest : public MksfxTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LargeInputTest, IsPackedWithZip64AndTheWideTotal) {
  const SizeCase& c = GetParam();
  ASSERT_EQ(Shell(c.setup).status, 0);
  CommandResult result = Shell(ShellQuote(MksfxPath()) + " -o out.sfx --stub stub data");
  ASSERT_EQ(result.status, 0) << result.output;
  CommandResult listed = Shell(
      "python3 -c \"import zipfile\nfor i in zipfile.ZipFile('out.sfx').infolist():\n"
      " i.is_dir() or print(i.filename, i.file_size)\"");
  std::string expected = "data/a.txt 6\n";
  uint64_t total = dataSize;
  for (const auto& [name, size] : c.large) {
    expected += name + " " + std::to_string(size) + "\n";
    total += size;
  }
  expected += "data/empty 0\ndata/sub/b.txt " + std::to_string(dataSize - 6) + "\n";
  EXPECT_EQ(listed.output, expected);

  std::string head = ReadFile(dir.file("out.sfx")).substr(0, STUB_SIZE);
  size_t at = head.find(std::string(reinterpret_cast<const char*>(SFX_SIGNATURE), SFX_SIGNATURE_SIZE));
  ASSERT_NE(at, std::string::npos);
  const auto* header = reinterpret_cast<const uint8_t*>(head.data() + at);
  EXPECT_EQ(Get32(header + offsetof(SfxHeader, totalSize)), WIDE_FIELD_MARK);
  ASSERT_TRUE(HasWideFields(header + SFX_WIDE_AT));
  EXPECT_EQ(Get64(header + SFX_WIDE_AT + offsetof(SfxWideFields, totalSize)), total);
}

INSTANTIATE_TEST_SUITE_P(
    SparseFiles, LargeInputTest,
    ::testing::Values(SizeCase{"one_file_of_5_gb", "truncate -s 5G data/big.bin",
                               {{"data/big.bin", 5ull << 30}}},
                      SizeCase{"two_files_of_3_gb",
                               "truncate -s 3G data/big1.bin && truncate -s 3G data/big2.bin",
                               {{"data/big1.bin", 3ull << 30}, {"data/big2.bin", 3ull << 30}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------
// A link inside a packed folder that leads out of it is refused, naming it: whoever can
// write into the folder could otherwise have mksfx pack any file its user can read.
// --follow-links packs what it points to.

struct OutsideLinkCase {
  const char* name;
  const char* link;    // below data/
  const char* target;  // $OUT stands for the folder outside, $IN for data itself
};

void PrintTo(const OutsideLinkCase& c, std::ostream* out) { *out << c.name; }

class OutsideLinkTest : public MksfxTest, public ::testing::WithParamInterface<OutsideLinkCase> {
 protected:
  void SetUp() override {
    MksfxTest::SetUp();
    fs::create_directories(dir.file("outside/keys"));
    WriteFile(dir.file("outside/secret"), "the secret\n");
    WriteFile(dir.file("outside/keys/host_key"), "a key\n");
  }
  std::string Target() {
    std::string target = GetParam().target;
    for (auto [mark, folder] : {std::pair{"$OUT", "outside"}, std::pair{"$IN", "data"}})
      if (size_t at = target.find(mark); at != std::string::npos)
        target.replace(at, std::string(mark).size(), dir.file(folder));
    return target;
  }
};

TEST_P(OutsideLinkTest, IsRefusedNamingItAndPackedWithFollowLinks) {
  const OutsideLinkCase& c = GetParam();
  std::string link = std::string("data/") + c.link;
  fs::create_symlink(Target(), dir.file(link));
  CommandResult refused = Mksfx("-o out.sfx --stub stub data");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_EQ(refused.output, "mksfx: " + link + ": symbolic link to " + Target() +
                                ", outside the packed folder; --follow-links packs what it points to\n");
  ExpectNoOutputLeft(dir.path(), "out.sfx");

  std::string combined = Build("--follow-links data");
  ExpectReadable(combined);
  CommandResult unzip = Shell("unzip -q out.sfx -d x");
  ASSERT_EQ(unzip.status, 0) << unzip.output;
  std::string packed = dir.file("x/" + link);
  if (fs::is_directory(packed)) packed += "/host_key";
  EXPECT_FALSE(fs::is_symlink(dir.file("x/" + link)));
  EXPECT_EQ(ReadFile(packed), fs::is_directory(dir.file("x/" + link)) ? "a key\n" : "the secret\n");
}

INSTANTIATE_TEST_SUITE_P(
    Links, OutsideLinkTest,
    ::testing::Values(OutsideLinkCase{"absolute_to_a_file", "notes.txt", "$OUT/secret"},
                      OutsideLinkCase{"absolute_to_a_folder", "sub/keys", "$OUT/keys"},
                      OutsideLinkCase{"relative_climbing_out", "sub/notes.txt", "../../outside/secret"},
                      // Through the packed folder's own name and out again.
                      OutsideLinkCase{"absolute_in_and_out", "notes.txt", "$IN/../outside/secret"}),
    [](const auto& info) { return std::string(info.param.name); });

// Links that lead to something inside the packed folder keep their rule: a relative one
// that stays inside is a link, another one is packed as what it points to; a link named
// on the command line is followed, the user named it.
TEST_F(MksfxTest, LinksLeadingInsideAndLinksNamedOnTheCommandLineArePacked) {
  fs::create_symlink("../a.txt", dir.file("data/sub/relative"));
  fs::create_symlink(dir.file("data/a.txt"), dir.file("data/sub/absolute"));
  fs::create_symlink("../../data/sub/b.txt", dir.file("data/sub/out_and_back"));
  fs::create_directories(dir.file("outside"));
  WriteFile(dir.file("outside/named.txt"), "named\n");
  fs::create_symlink(dir.file("outside/named.txt"), dir.file("named-link"));
  fs::create_symlink(dir.file("outside"), dir.file("named-folder"));
  std::string combined = Build("data named-link named-folder");
  ExpectReadable(combined);
  ASSERT_EQ(Shell("unzip -q out.sfx -d x").status, 0);
  EXPECT_EQ(fs::read_symlink(dir.file("x/data/sub/relative")), "../a.txt");
  EXPECT_FALSE(fs::is_symlink(dir.file("x/data/sub/absolute")));
  EXPECT_EQ(ReadFile(dir.file("x/data/sub/absolute")), "hello\n");
  EXPECT_EQ(ReadFile(dir.file("x/data/sub/out_and_back")), ReadFile(dir.file("data/sub/b.txt")));
  EXPECT_EQ(ReadFile(dir.file("x/named-link")), "named\n");
  EXPECT_EQ(ReadFile(dir.file("x/named-folder/named.txt")), "named\n");
}

// As the attack goes: a second user (nobody) who can write into the folder that root packs
// plants links to root's secret and to a folder of root's. Neither is packed.
TEST_F(MksfxTest, LinksPlantedByAnotherUserAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as a second user (nobody) needs root";
  if (Shell("setpriv --reuid=nobody --regid=nogroup --clear-groups true").status != 0)
    GTEST_SKIP() << "setpriv cannot act as nobody here";
  WriteFile(dir.file("secret"), "root's secret\n");
  ASSERT_EQ(chmod(dir.file("secret").c_str(), 0600), 0);
  fs::create_directories(dir.file("keys"));
  WriteFile(dir.file("keys/host_key"), "root's key\n");
  ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(dir.file("data/sub").c_str(), 01777), 0);
  const std::string plants[] = {"ln -s ../../secret data/sub/notes.txt",
                                "ln -s " + ShellQuote(dir.file("keys")) + " data/sub/ssh"};
  for (const std::string& command : plants) {
    SCOPED_TRACE(command);
    Shell("rm -f data/sub/notes.txt data/sub/ssh");
    ASSERT_EQ(Shell("setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c " + ShellQuote(command)).status, 0);
    CommandResult result = Mksfx("-o out.sfx --stub stub data");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("outside the packed folder"), std::string::npos) << result.output;
    ExpectNoOutputLeft(dir.path(), "out.sfx");
  }
}

TEST_F(MksfxTest, DanglingLinkIsNamedAsSuch) {
  std::string target = dir.file("nowhere/missing.txt");
  fs::create_symlink(target, dir.file("data/sub/link"));
  CommandResult result = Mksfx("-o out.sfx --stub stub data");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, "mksfx: data/sub/link: dangling symbolic link (its target " + target +
                               " does not exist)\n");
  ExpectNoOutputLeft(dir.path(), "out.sfx");
}

// ---------------------------------------------------------------------------------------
// Every signal whose default action ends the program ends mksfx as it would, without
// leaving its temporary file: SIGINT and SIGTERM as much as SIGPIPE (`mksfx ... 2>&1 | head`),
// SIGQUIT, SIGUSR1, SIGALRM, SIGHUP and a real-time signal.

class SignalTest : public MksfxTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, RemovesTheTemporaryFile) {
  // Noise does not compress: packing it takes long enough to be interrupted.
  std::string noise(64 << 20, '\0');
  uint32_t state = 11;
  for (char& c : noise) c = static_cast<char>((state = state * 1664525 + 1013904223) >> 24);
  WriteFile(dir.file("data/noise.bin"), noise);

  std::string mksfx = MksfxPath(), output = dir.file("out.sfx"), stub = dir.file("stub"),
              input = dir.file("data");
  std::vector<char*> argv = {mksfx.data(),  const_cast<char*>("-o"),
                             output.data(), const_cast<char*>("--stub"),
                             stub.data(),   input.data(),
                             nullptr};
  // The signals take their default course in mksfx, whatever the test runner ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, GetParam());
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // SIGQUIT's default action writes a core file: none for this child.
  struct rlimit core, noCore;
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  noCore = {0, core.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
  pid_t child;
  int spawned = posix_spawn(&child, mksfx.c_str(), nullptr, &attributes, argv.data(), environ);
  setrlimit(RLIMIT_CORE, &core);
  posix_spawnattr_destroy(&attributes);
  ASSERT_EQ(spawned, 0);

  auto temporaryExists = [&] {
    for (const auto& item : fs::directory_iterator(dir.path()))
      if (item.path().filename().string().rfind("out.sfx.", 0) == 0) return true;
    return false;
  };
  bool seen = false;
  for (int i = 0; i < 2000 && !seen; ++i) {
    seen = temporaryExists();
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(child, GetParam());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(seen) << "the temporary file never appeared";
  ASSERT_TRUE(WIFSIGNALED(status)) << "mksfx ended before the signal, status " << status;
  EXPECT_EQ(WTERMSIG(status), GetParam());
  ExpectNoOutputLeft(dir.path(), "out.sfx");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGPIPE, SIGQUIT, SIGUSR1, SIGALRM,
                                           SIGHUP, SIGRTMIN + 1),
                         [](const auto& info) {
                           const char* name = sigabbrev_np(info.param);
                           return name ? std::string(name) : "SIG" + std::to_string(info.param);
                         });

}  // namespace
