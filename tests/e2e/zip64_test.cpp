// zip64 end to end: mksfx packs what needs zip64 (a file of 5 GiB, 70,000 entries) or takes
// a given archive with zip64 records, and the combined file, run in batch, unzips it whole.
// The result is also checked by unzip, 7zz and Python's zipfile.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/mixed_data.h"
#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Room in a folder for the test's files. A tmpfs holds them in memory, and its free space
// counts against the machine's memory (several may say they have room that only one of
// them can have): there, the memory the system says is available bounds it too.
uint64_t FreeBytes(const std::string& folder) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return 0;
  uint64_t free = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  struct statfs kind {};
  if (statfs(folder.c_str(), &kind) != 0 || kind.f_type != TMPFS_MAGIC) return free;
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kib = 0;
  while (meminfo >> key >> kib)
    if (key == "MemAvailable:") {
      uint64_t available = kib * 1024, margin = 4ull << 30;  // for everything else running
      return std::min(free, available > margin ? available - margin : 0);
    }
  return 0;
}

// Prints how many zip64 end records and zip64 extra blocks (central and local) an
// archive holds.
const char kZip64Marks[] = R"(import struct, sys, zipfile
def blocks(extra):
    ids, at = [], 0
    while at + 4 <= len(extra):
        i, n = struct.unpack('<HH', extra[at:at + 4]); ids.append(i); at += 4 + n
    return ids
data = open(sys.argv[1], 'rb').read()
z = zipfile.ZipFile(sys.argv[1])
count = 0
for info in z.infolist():
    count += blocks(info.extra).count(1)
    at = info.header_offset
    n, m = struct.unpack('<HH', data[at + 26:at + 30])
    count += blocks(data[at + 30 + n:at + 30 + n + m]).count(1)
print(data.count(b'PK\x06\x06'), count)
)";

class Zip64E2e : public ::testing::Test {
 protected:
  // "records blocks" of Zip64Marks for the archive at path (relative to in).
  std::string Zip64Marks(const std::string& in, const std::string& path) {
    WriteFile(in + "/zip64_marks.py", kZip64Marks);
    return Shell("python3 zip64_marks.py " + ShellQuote(path), in).output;
  }
  CommandResult Shell(const std::string& command, const std::string& in) {
    return RunCapture("cd " + ShellQuote(in) + " && " + command);
  }
  // mksfx, the three checkers, then the stub in batch into folder out.
  void PackCheckAndRun(const std::string& in, const std::string& input, bool checkWithTools = true) {
    CommandResult packed = Shell(ShellQuote(MksfxPath()) + " -o setup --stub " +
                                     ShellQuote(SfxStubPath()) + " " + input,
                                 in);
    ASSERT_EQ(packed.status, 0) << packed.output;
    if (checkWithTools) {
      // The tools read the archive behind a small stand-in stub: 7zz looks for an archive
      // only so far into a file, and a sanitizer build's stub is larger than that.
      WriteFile(in + "/stand-in", FakeStub(3000, {1000}));
      ASSERT_EQ(Shell(ShellQuote(MksfxPath()) + " -o checked --stub stand-in " + input, in).status, 0);
      EXPECT_EQ(Shell("unzip -tqq checked", in).status, 0);
      EXPECT_EQ(Shell("7zz t -bd -bso0 checked", in).status, 0);
      EXPECT_EQ(Shell("python3 -c \"import zipfile,sys\nsys.exit(zipfile.ZipFile('checked').testzip() is not None)\"", in).status, 0);
    }
    fs::create_directories(in + "/tmp");
    CommandResult run = Shell("FERROX_UI=batch TEMP=tmp ./setup /AUTO out < /dev/null", in);
    ASSERT_EQ(run.status, 0) << run.output;
  }
  TempDir temp;
};

// More entries than the end record can count: the zip64 end record and its locator, which
// the walk passes over; every file comes out.
TEST_F(Zip64E2e, SeventyThousandEntriesUnzipWhole) {
  const std::string in = temp.path();
  ASSERT_EQ(Shell("python3 -c \"import os\n"
                  "for i in range(70000):\n"
                  " d='many/d%02d' % (i % 40)\n"
                  " os.makedirs(d, exist_ok=True)\n"
                  " open('%s/f%05d.txt' % (d, i), 'w').write('entry %d\\n' % i)\"",
                  in)
                .status,
            0);
  PackCheckAndRun(in, "many");
  CommandResult records = Shell("python3 -c \"d=open('setup','rb').read()\n"
                                "print(d.count(b'PK\\x06\\x06'), d.count(b'PK\\x06\\x07'))\"", in);
  EXPECT_EQ(records.output, "1 1\n");  // the count needs them
  EXPECT_EQ(Shell("diff -r many out/many", in).status, 0);
}

struct MakerCase {
  const char* name;
  const char* make;  // makes in.zip from data/ (two small files)
};

class GivenZip64 : public Zip64E2e, public ::testing::WithParamInterface<MakerCase> {};

// zip64 records where nothing needs them: taken, rewritten classic, unzipped.
TEST_P(GivenZip64, SmallEntriesUnzipAndLoseTheirNeedlessZip64) {
  const std::string in = temp.path();
  fs::create_directories(in + "/data");
  WriteFile(in + "/data/a.txt", "alpha\n");
  WriteFile(in + "/data/b.txt", std::string(3000, 'b'));
  ASSERT_EQ(Shell(GetParam().make, in).status, 0);
  ASSERT_NE(Zip64Marks(in, "in.zip"), "0 0\n") << "the maker wrote no zip64";
  PackCheckAndRun(in, "in.zip");
  EXPECT_EQ(Zip64Marks(in, "setup"), "0 0\n");
  EXPECT_EQ(ReadFile(in + "/out/data/a.txt"), "alpha\n");
  EXPECT_EQ(ReadFile(in + "/out/data/b.txt"), std::string(3000, 'b'));
}

INSTANTIATE_TEST_SUITE_P(
    Makers, GivenZip64,
    ::testing::Values(MakerCase{"zip_fz", "zip -q -fz in.zip data/a.txt data/b.txt"},
                      MakerCase{"bsdtar", "bsdtar --format zip --options zip:zip64 -cf in.zip data/a.txt data/b.txt"},
                      MakerCase{"python_force_zip64",
                                "python3 -c \"import zipfile\nz=zipfile.ZipFile('in.zip','w')\n"
                                "for n in ['data/a.txt','data/b.txt']:\n"
                                " w=z.open(n,'w',force_zip64=True); w.write(open(n,'rb').read()); w.close()\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of 5 GiB: the local header holds its sizes in the zip64 block, the header the
// total in its wide fields; the file comes out byte for byte, and a full disk past 4 GiB
// is reported at its write. It needs room for the file twice (on tmpfs where there is
// room, else beside the other tests' files).
TEST_F(Zip64E2e, FiveGibFileRoundTrip) {
  constexpr uint64_t SIZE = (5ull << 30) + 4321;
  constexpr uint64_t ROOM = 2 * SIZE + (1ull << 30);
  std::string base;
  std::string shm = "/dev/shm";
  if (FreeBytes(shm) >= ROOM) {
    std::string pattern = shm + "/ferrox-zip64-XXXXXX";
    if (char* made = mkdtemp(pattern.data())) base = made;
  }
  if (base.empty() && FreeBytes(temp.path()) >= ROOM) base = temp.path() + "/big";
  if (base.empty()) GTEST_SKIP() << "no room for a 5 GiB file twice (tmpfs or the test folder)";
  struct Remove {
    std::string path;
    ~Remove() {
      std::error_code error;
      fs::remove_all(path, error);
    }
  } remove{base};
  fs::create_directories(base + "/big");
  ASSERT_TRUE(WriteMixedData(base + "/big/five.bin", SIZE));
  // The tools' own checks would inflate 5 GiB three times more: zipfile lists it here.
  PackCheckAndRun(base, "big", false);
  CommandResult listed = Shell("python3 -c \"import zipfile\n"
                               "i=zipfile.ZipFile('setup').getinfo('big/five.bin')\nprint(i.file_size)\"",
                               base);
  EXPECT_EQ(listed.output, std::to_string(SIZE) + "\n");
  EXPECT_EQ(Shell("cmp big/five.bin out/big/five.bin", base).status, 0);

  // A limit just past 4 GiB stands in for a full disk (the signal ignored, the write comes
  // back short): the write that meets it is the one reported, the file holds what fitted.
  constexpr uint64_t LIMIT_BLOCKS = ((4ull << 30) + (1 << 20)) / 1024;  // bash counts KiB
  CommandResult full = Shell("rm -rf out && bash -c \"trap '' XFSZ && ulimit -f " +
                                 std::to_string(LIMIT_BLOCKS) +
                                 " && FERROX_UI=batch TEMP=tmp ./setup /AUTO out < /dev/null\"",
                             base);
  EXPECT_EQ(full.status, 1) << full.output;
  EXPECT_NE(full.output.find("Error writing to out/big/five.bin.  Possible cause: disk full."),
            std::string::npos)
      << full.output;
  std::error_code error;
  EXPECT_EQ(fs::file_size(base + "/out/big/five.bin", error), LIMIT_BLOCKS * 1024);
}

}  // namespace
