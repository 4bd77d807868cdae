// mksfx, run as a user runs it: archives made by real zip tools in, combined files out,
// checked by unzip and 7-Zip, by a front-to-back walk like the stub's, and field by field.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "support/sfx_file.h"
#include "support/temp_dir.h"
#include "tools/mksfx_fixture.h"
#include "tools/zip_records.h"

namespace fs = std::filesystem;

namespace {

// Drives the packer through a shell in a test folder: a row's command makes in.zip, or a plain
// folder is named, and the packer writes out.sfx from it. The result is then judged by outside
// unzip tools, by extracting and comparing, and by reading the header that FindSfxHeader finds;
// its archiveStart is where WalkCombinedFile begins. Tables hold the inputs and the expected
// outcome, and each TEST_P runs once per row. The names in.zip, out.sfx, data and x are shared
// within a test, so the input must exist before the build, and loops that extract repeatedly clear
// x first.
struct ZipMaker {
  const char* name;
  const char* command;  // makes in.zip from the folder data
};

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores. A command that ends in "| cat" gives the tool a real pipe, while "> in.zip"
// alone still gives it a file it could seek in. With 777 bytes in front, an entry recorded at
// offset 0 really lies at 777.
const ZipMaker plainMakers[] = {
    {"zip", "zip -qr in.zip data"},
    {"zip_streamed", "zip -qr - data > in.zip"},  // data descriptors on every entry
    // Written to a pipe, where nothing can be patched afterwards.
    {"zip_to_a_pipe", "zip -qr - data | cat > in.zip"},
    {"bsdtar_to_a_pipe", "bsdtar --format zip -cf - data | cat > in.zip"},
    {"7zz_to_a_pipe", "7zz a -tzip -bd -so unused.zip data 2>/dev/null | cat > in.zip"},
    // Bytes in front of the archive (another self-extractor, say): every offset is off.
    {"zip_behind_other_bytes", "zip -qr t.zip data && (head -c 777 stub; cat t.zip) > in.zip"},
    {"7zz", "7zz a -tzip -bd -bso0 in.zip data"},
    {"bsdtar", "bsdtar -a -cf in.zip data"},
    {"python_deflated",
     "python3 -c \"import zipfile,os\nz=zipfile.ZipFile('in.zip','w',zipfile.ZIP_DEFLATED)\n"
     "for r,ds,fs in os.walk('data'):\n [z.write(os.path.join(r,f)) for f in ds+fs]\nz.close()\""},
    {"python_stored",
     "python3 -c \"import zipfile,os\nz=zipfile.ZipFile('in.zip','w',zipfile.ZIP_STORED)\n"
     "for r,ds,fs in os.walk('data'):\n [z.write(os.path.join(r,f)) for f in ds+fs]\nz.close()\""},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ZipMaker. Without it a failing row would be shown as the raw bytes of two pointers.
void PrintTo(const ZipMaker& maker, std::ostream* out) { *out << maker.name; }

// A class of its own, because GoogleTest does not let TEST_F and TEST_P share a fixture class, and
// MksfxTest itself serves the TEST_F cases below.
class PlainZipTest : public MksfxTest, public ::testing::WithParamInterface<ZipMaker> {};

TEST_P(PlainZipTest, CombinedFileIsReadableAndItsHeaderDescribesIt) {
  ASSERT_EQ(Shell(GetParam().command).status, 0);
  std::string combined = Build("in.zip");
  ExpectReadable(combined);
  ExpectExtractsData();
  // Everything below dereferences the header, so a missing one has to end the test here.
  std::optional<SfxFileHeader> header = FindSfxHeader(combined);
  ASSERT_TRUE(header);
  // No text option was given, so no configuration block sits between stub and archive: the archive
  // begins right at STUB_SIZE and configOffset stays 0. With a block, configOffset takes the value
  // STUB_SIZE instead, as the configuration test below shows.
  EXPECT_EQ(header->archiveStart, STUB_SIZE);
  EXPECT_EQ(header->configOffset, 0u);
  // Stored and deflated rows must both give dataSize, so this field cannot depend on how well the
  // archive was compressed.
  EXPECT_EQ(header->totalSize, dataSize);
  EXPECT_EQ(header->flagsA, 0);
  EXPECT_EQ(header->flagsB, 0);
  // Only encrypted entries keep a data descriptor.
  for (const WalkedEntry& entry : WalkCombinedFile(combined, header->archiveStart).entries)
    EXPECT_EQ(entry.flags & 0x0008, 0) << entry.name;
}

// The last argument names each run after its row, which gives for instance
// Makers/PlainZipTest.CombinedFileIsReadableAndItsHeaderDescribesIt/zip_streamed, a name a filter
// can select.
INSTANTIATE_TEST_SUITE_P(Makers, PlainZipTest, ::testing::ValuesIn(plainMakers),
                         [](const auto& info) { return std::string(info.param.name); });

// Each row has to use the password "secret", since the test opens every result with it. The row
// with -mx=0 turns compression off, so there the cipher covers stored data rather than deflated
// data.
const ZipMaker encryptedMakers[] = {
    {"zip", "zip -qr -P secret in.zip data"},
    {"7zz", "7zz a -tzip -bd -bso0 -psecret -mem=ZipCrypto in.zip data"},
    // AES entries (method 99 with the AES record): kept as they are, read by the stub.
    {"7zz_aes256", "7zz a -tzip -bd -bso0 -psecret -mem=AES256 in.zip data"},
    {"7zz_aes128_stored", "7zz a -tzip -bd -bso0 -psecret -mem=AES128 -mx=0 in.zip data"},
    {"bsdtar_aes128",
     "bsdtar --format zip --options zip:encryption=aes128 --passphrase secret -cf in.zip data"},
};


// Kept apart from PlainZipTest because a suite runs all its tests on all its rows, and these rows
// need a password that the plain ones do not have.
class EncryptedZipTest : public MksfxTest, public ::testing::WithParamInterface<ZipMaker> {};

TEST_P(EncryptedZipTest, KeepsEncryptionAndMarksTheArchive) {
  ASSERT_EQ(Shell(GetParam().command).status, 0);
  std::string combined = Build("in.zip");
  ExpectReadable(combined, "secret");
  ExpectExtractsData("secret");
  ExpectRefused("wrong");
  // No password option is passed to mksfx here, so this bit has to come from the entries of the
  // given archive. The mask leaves the other bits of flagsB out of the check.
  EXPECT_EQ(FindSfxHeader(combined)->flagsB & 0x01, 0x01);
}

INSTANTIATE_TEST_SUITE_P(Makers, EncryptedZipTest, ::testing::ValuesIn(encryptedMakers),
                         [](const auto& info) { return std::string(info.param.name); });

// The input is a folder rather than a .zip, so mksfx writes the archive itself; the header must
// still come out as it does for a ready-made archive of the same data.
TEST_F(MksfxTest, PacksFilesAndFolders) {
  std::string combined = Build("data");
  ExpectReadable(combined);
  ExpectExtractsData();
  std::optional<SfxFileHeader> header = FindSfxHeader(combined);
  EXPECT_EQ(header->totalSize, dataSize);
  EXPECT_EQ(header->flagsB, 0);
  struct stat info;
  ASSERT_EQ(stat(dir.file("out.sfx").c_str(), &info), 0);
  // The mask drops the file type bits that stat reports as well: a regular file with mode 0100755
  // compares as 0755. The execute bits are what let the combined file be started directly.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

// AES-256 (AE-2: method 99, the AES record in both headers, CRC 0) by default, the
// traditional cipher with --zipcrypto; either way every entry gets its own salt or header.
// The small files do not shrink and are stored; sub/b.txt is deflated.
TEST_F(MksfxTest, PasswordEncryptsEveryPackedFileWithItsOwnHeader) {
  WriteFile(dir.file("data/copy.txt"), "hello\n");  // same content as a.txt
  for (bool zipCrypto : {false, true}) {
    SCOPED_TRACE(zipCrypto ? "--zipcrypto" : "AES-256");
    // Both rounds extract into x, so the files of the first round must be gone or they could stand
    // in for those of the second.
    fs::remove_all(dir.file("x"));
    std::string combined = Build(std::string(zipCrypto ? "--zipcrypto " : "") + "--password secret data");
    ExpectReadable(combined, "secret");
    ExpectExtractsData("secret");
    ExpectRefused("wrong");
    std::optional<SfxFileHeader> header = FindSfxHeader(combined);
    EXPECT_EQ(header->flagsB & 0x01, 0x01);
    std::vector<std::string> data;
    for (const WalkedEntry& entry : WalkCombinedFile(combined, header->archiveStart).entries) {
      // Folder entries end in a slash and have no data to encrypt, so the checks below do not
      // apply to them.
      if (entry.name.back() == '/') continue;
      EXPECT_EQ(entry.flags & 0x0001, 0x0001) << entry.name;
      // This is the real compression method, 8 for deflated and 0 for stored. The traditional
      // cipher leaves it in the header's method field; an AES entry shows 99 there and carries the
      // real one inside its AES record, so the same value is used again below as a byte.
      const char method = entry.name == "data/sub/b.txt" ? 8 : 0;
      EXPECT_EQ(entry.method, zipCrypto ? method : 99) << entry.name;
      // The record starts with its id 0x9901 and its length 7, both low byte first. The literal is
      // split before "AE" because a hex escape takes every hex digit that follows and would
      // swallow those two letters. The length 9 is given because the literal holds zero bytes, at
      // which a plain conversion would stop; the method and a last zero byte make it 11.
      if (!zipCrypto) {
        // Version 2, "AE", strength 3 (256 bits), the data's method.
        EXPECT_NE(entry.localExtra.find(std::string("\x01\x99\x07\x00\x02\x00" "AE\x03", 9) + method + '\0'),
                  std::string::npos) << entry.name;
        EXPECT_EQ(entry.crc, 0u) << entry.name;
      }
      // The compressed size of an encrypted entry includes its salt or encryption header, so these
      // slices hold that part too. Both files have the same content and the same password, so only
      // a fresh random start can make the slices differ.
      if (entry.name == "data/a.txt" || entry.name == "data/copy.txt")
        data.push_back(combined.substr(entry.dataAt, entry.compressedSize));
    }
    // Guards the two index accesses below and fails if the walk missed either file.
    ASSERT_EQ(data.size(), 2u);
    EXPECT_NE(data[0], data[1]) << "each entry needs a fresh encryption header";
  }
}

// The password can come from a file or from standard input instead of the command line,
// where every user could read it: the first line, without its line end.
TEST_F(MksfxTest, PasswordFromAFileOrStandardInput) {
  // The second line is there to show that it is ignored: the archive must open with "secret"
  // alone.
  WriteFile(dir.file("pw.txt"), "secret\nsecond line\n");
  struct Case {
    const char* how;
    const char* arguments;
  };
  // The arguments go through a shell, so "<" works as a redirection. A lone "-" means standard
  // input, and the last row also tries the form with the value joined by "=".
  const Case cases[] = {{"file", "--password-file pw.txt data"},
                        {"stdin", "--password-file - data < pw.txt"},
                        {"stdin_crlf", "--password-file=- data < crlf.txt"}};
  // Written after the table but before the loop, which is early enough because the shell opens the
  // file only when the command runs. The carriage return has to be dropped with the newline, or
  // the password would be "secret\r" and "secret" would not open the archive.
  WriteFile(dir.file("crlf.txt"), "secret\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::string combined = Build(c.arguments);
    ExpectReadable(combined, "secret");
    ExpectRefused("second");
    EXPECT_EQ(FindSfxHeader(combined)->flagsB & 0x01, 0x01);
  }
}

// The two flag bytes are compared whole, so a row also states which bits must stay clear. The two
// booleans say whether the stub checksum and the end record offset are filled in; a field left at
// 0 means that check was turned off.
struct OptionCase {
  const char* options;
  uint8_t flagsA, flagsB;
  bool stubCrc, endCheck;
};

// The row without options holds an empty string, whose first character is the terminating zero, so
// it prints as "none".
void PrintTo(const OptionCase& c, std::ostream* out) { *out << (*c.options ? c.options : "none"); }

class OptionTest : public MksfxTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(OptionTest, SetsTheHeaderFields) {
  std::string combined = Build(std::string(GetParam().options) + " data");
  std::optional<SfxFileHeader> header = FindSfxHeader(combined);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->flagsA, GetParam().flagsA);
  EXPECT_EQ(header->flagsB, GetParam().flagsB);
  // Only zero or not is compared, because the value itself depends on the bytes of the stub.
  EXPECT_EQ(header->stubCrc != 0, GetParam().stubCrc);
  EXPECT_EQ(header->endRecordOffset != 0, GetParam().endCheck);
  // The archive must walk without error whatever the options are, also when the header leaves out
  // its checks.
  EXPECT_EQ(WalkCombinedFile(combined, header->archiveStart).error, "");
}

// The single-option rows tie each option to one bit or one field. The last row combines them:
// 0x01, 0x02 and 0x08 give 0x0B in flagsA, while --auto with 0x02 and the password with 0x01 give
// 0x03 in flagsB.
INSTANTIATE_TEST_SUITE_P(Options, OptionTest,
                         ::testing::Values(OptionCase{"", 0, 0, true, true},
                                           OptionCase{"--3d", 0x01, 0, true, true},
                                           OptionCase{"--overwrite", 0x02, 0, true, true},
                                           OptionCase{"--warn-short-names", 0x08, 0, true, true},
                                           OptionCase{"--auto", 0, 0x02, true, true},
                                           OptionCase{"--no-stub-crc", 0, 0, false, true},
                                           OptionCase{"--no-end-check", 0, 0, true, false},
                                           OptionCase{"--3d --overwrite --warn-short-names --auto "
                                                      "--password=pw",
                                                      0x0B, 0x03, true, true}),
                         [](const auto& info) { return WordsName(info.param.options, "no_options"); });

TEST_F(MksfxTest, ConfigurationBlockHoldsTheFourStrings) {
  // The newline in the C++ literal reaches the shell inside single quotes, so mksfx receives a
  // real line break in the text.
  std::string combined = Build("--folder . --run 'notes.txt' --intro 'Hello\nthere' data");
  ExpectReadable(combined);
  std::optional<SfxFileHeader> header = FindSfxHeader(combined);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->configOffset, STUB_SIZE);
  // Checked first because the difference is used as a length: the block has no other length here
  // than the distance from its start to the archive.
  ASSERT_GT(header->archiveStart, header->configOffset);
  EXPECT_LE(header->archiveStart - header->configOffset, 1000u);
  bool ok = false;
  // The block is a bare DEFLATE stream, with no zip header in front of it. InflateRaw reports
  // through ok whether it could be unpacked.
  std::string strings = InflateRaw(
      combined.substr(header->configOffset, header->archiveStart - header->configOffset), ok);
  ASSERT_TRUE(ok);
  // The strings stand in a fixed order, each with its own zero byte, and one that was not given
  // still takes its place as an empty string, here the third. That makes 2 + 10 + 1 + 12 = 25
  // bytes. The length must be spelled out, or the expected string would end at the first zero
  // byte, after the dot.
  EXPECT_EQ(strings, std::string(".\0notes.txt\0\0Hello\nthere\0", 25));
}

// The text is made of length copies of one ASCII letter, so characters and bytes are the same
// number here.
struct LimitCase {
  const char* option;
  size_t length;
  bool accepted;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.option << ' ' << c.length; }

class TextLimitTest : public MksfxTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(TextLimitTest, TextsUpToTheirFieldAreAcceptedLongerOnesRefused) {
  CommandResult result = Mksfx("-o out.sfx --stub stub " + std::string(GetParam().option) + " " +
                               std::string(GetParam().length, 'x') + " data");
  if (GetParam().accepted) {
    EXPECT_EQ(result.status, 0) << result.output;
  } else {
    EXPECT_EQ(result.status, 1);
    // The message must name the option at fault, since several texts can be given in one call.
    EXPECT_NE(result.output.find(GetParam().option), std::string::npos) << result.output;
    // Nothing earlier in this test creates out.sfx, so finding it would mean that a refused run
    // had written output.
    EXPECT_FALSE(fs::exists(dir.file("out.sfx")));
  }
}

// The two lengths of each pair differ by one, so moving a limit in either direction fails a row: a
// --folder limit of 260 would refuse the 261 row, and one of 262 would accept the 262 row.
INSTANTIATE_TEST_SUITE_P(Limits, TextLimitTest,
                         ::testing::Values(LimitCase{"--folder", 261, true},
                                           LimitCase{"--folder", 262, false},
                                           LimitCase{"--run", 99, true},
                                           LimitCase{"--run", 100, false},
                                           LimitCase{"--intro", 513, true},
                                           LimitCase{"--intro", 514, false}),
                         [](const auto& info) {
                           // Two rows share each option, so the length is added to keep the test
                           // names apart, with endings such as _261 and _262.
                           return WordsName(info.param.option) + "_" + std::to_string(info.param.length);
                         });

// A refusal has to come from the cause under test, which is why each row pins down both the exit
// status and a part of the message.
struct RefusalCase {
  const char* name;
  const char* setup;      // shell command run in the test folder first
  const char* arguments;  // after "-o out.sfx"
  int status;
  const char* message;    // part of the one line on standard error
};

// Status 2 goes with a command line that cannot be used, status 1 with an input that cannot. Rows
// that patch a finished archive replace bytes one for one, so sizes and offsets stay right and
// only the intended field is wrong. In long_name_packed each folder name has just 120 characters,
// which file systems accept; the path passes the limit only when joined, at 247 characters after
// the second folder and 368 after the third.
const RefusalCase refusals[] = {
    {"not_a_zip", "echo hello > in.zip", "--stub stub in.zip", 1, "in.zip: not a zip archive"},
    {"missing_input", "true", "--stub stub nothing", 1, "nothing: no such file"},
    // zip 3.0 streaming with -fz puts the zip64 mark in the end record but writes no zip64
    // end record: unzip and 7-Zip cannot read it either.
    {"zip_forced_zip64_to_a_pipe", "zip -qr -fz - data | cat > in.zip", "--stub stub in.zip", 1,
     "in.zip: zip64 archive whose zip64 end record is missing or damaged"},
    {"bzip2", "7zz a -tzip -bd -bso0 -mm=BZip2 in.zip data/sub/b.txt", "--stub stub in.zip", 1,
     "data/sub/b.txt: compression method 12"},
    // AES entries are read, but not when their data is compressed with another method or
    // their AES record is missing.
    {"aes_bzip2", "7zz a -tzip -bd -bso0 -mem=AES256 -mm=BZip2 -psecret in.zip data/sub/b.txt",
     "--stub stub in.zip", 1, "data/sub/b.txt: compression method 12"},
    {"aes_without_record",
     "7zz a -tzip -bd -bso0 -mem=AES256 -psecret in.zip data/a.txt && python3 -c \"\n"
     "b=bytearray(open('in.zip','rb').read())\nb=b.replace(bytes([1,0x99,7,0]),bytes([0xCA,0xFE,7,0]))\n"
     "open('in.zip','wb').write(b)\"",
     "--stub stub in.zip", 1, "data/a.txt: AES entry without a valid AES record"},
    // Flag bit 6 set in the local and the central header by hand.
    {"strong_flag",
     "python3 -c \"import zipfile\nz=zipfile.ZipFile('in.zip','w')\nz.writestr('s.txt','x')\n"
     "z.close()\nb=bytearray(open('in.zip','rb').read())\n"
     "for sig,off in ((b'PK\\x03\\x04',6),(b'PK\\x01\\x02',8)):\n i=b.find(sig); b[i+off]|=0x40\n"
     "open('in.zip','wb').write(b)\"",
     "--stub stub in.zip", 1, "s.txt: strong encryption (flag bit 6)"},
    {"long_name_in_zip",
     "python3 -c \"import zipfile\nz=zipfile.ZipFile('in.zip','w')\nz.writestr('n'*261,'x')\"",
     "--stub stub in.zip", 1, "name longer than 260 characters"},
    // Characters, not bytes: 261 CJK ones are too many (90 of them are taken, below).
    {"long_cjk_name_in_zip",
     "python3 -c \"import zipfile\nz=zipfile.ZipFile('in.zip','w')\nz.writestr('\\u6f22'*261,'x')\"",
     "--stub stub in.zip", 1, "name longer than 260 characters"},
    {"long_name_packed",
     "mkdir -p long && cd long && for i in 1 2 3; do d=$(printf 'd%.0s' $(seq 1 120)); mkdir -p $d; cd $d; "
     "done; echo x > f",
     "--stub stub long", 1, "name longer than 260 characters"},
    {"stub_without_header", "echo not a stub > plain", "--stub plain data", 1,
     "plain: not a stub"},
    {"no_output", "true", "--stub stub", 2, "no output"},
    {"unknown_option", "true", "--stub stub --frobnicate data", 2, "unknown option --frobnicate"},
    {"missing_value", "true", "--stub stub data --folder", 2, "--folder needs a value"},
    {"level_0", "true", "--stub stub --level 0 data", 2, "--level takes a number from 1 to 12, not '0'"},
    {"level_13", "true", "--stub stub --level=13 data", 2, "--level takes a number from 1 to 12, not '13'"},
    {"level_negative", "true", "--stub stub --level -1 data", 2, "--level takes a number from 1 to 12"},
    {"level_not_a_number", "true", "--stub stub --level 5x data", 2, "--level takes a number from 1 to 12, not '5x'"},
    {"level_empty", "true", "--stub stub --level= data", 2, "--level takes a number from 1 to 12, not ''"},
    {"no_input", "true", "--stub stub", 2, "no input"},
    {"password_for_a_zip", "zip -qr in.zip data", "--stub stub --password pw in.zip", 2,
     "--password"},
    {"password_file_for_a_zip", "zip -qr in.zip data && echo pw > pw.txt",
     "--stub stub --password-file pw.txt in.zip", 2, "--password"},
    {"two_passwords", "echo pw > pw.txt", "--stub stub --password pw --password-file pw.txt data",
     2, "either --password or --password-file"},
    {"empty_password_file", "printf '\\nlater\\n' > pw.txt", "--stub stub --password-file pw.txt data",
     2, "the password must not be empty"},
    {"missing_password_file", "true", "--stub stub --password-file nothing.txt data", 1,
     "nothing.txt: cannot read the password file"},
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusalTest : public MksfxTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesWithOneLineAndLeavesNoFile) {
  const RefusalCase& c = GetParam();
  // A setup that fails, for instance because a zip tool is not installed, must end the test here,
  // or the refusal could have the wrong cause.
  ASSERT_EQ(Shell(c.setup).status, 0);
  std::string arguments = c.arguments;
  // The no_output and no_input rows have the same arguments, "--stub stub". Adding -o to all but
  // the first is what makes them two different mistakes.
  if (std::string(c.name) != "no_output") arguments = "-o out.sfx " + arguments;
  CommandResult result = Mksfx(arguments);
  EXPECT_EQ(result.status, c.status) << result.output;
  EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // output begins with the program's name.
  EXPECT_EQ(result.output.rfind("mksfx: ", 0), 0u) << result.output;
  // The limit of one line holds for refused inputs only; a mistake on the command line may print
  // more.
  if (c.status == 1) {
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
  }
  // Every name that begins with out.sfx counts, so a half-written file under a longer name, such
  // as out.sfx.tmp, is caught as well.
  for (const auto& item : fs::directory_iterator(dir.path()))
    EXPECT_EQ(item.path().filename().string().rfind("out.sfx", 0), std::string::npos)
        << "left behind: " << item.path();
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MksfxTest, DefaultStubIsTheOneBesideMksfx) {
  ASSERT_TRUE(fs::exists(SfxStubPath()));
  // Without --stub, mksfx has to find the stub by itself. The sizes below are therefore taken from
  // that file and not from STUB_SIZE, which belongs to the test stub.
  CommandResult result = Mksfx("-o out.sfx data");
  ASSERT_EQ(result.status, 0) << result.output;
  std::string stub = ReadFile(SfxStubPath());
  std::string combined = ReadFile(dir.file("out.sfx"));
  std::optional<SfxFileHeader> header = FindSfxHeader(combined);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->archiveStart, stub.size());
  // Only the bytes in front of the header are compared, because mksfx fills in the header itself
  // and it differs from the one in the bare stub.
  EXPECT_EQ(combined.compare(0, header->at, stub, 0, header->at), 0);
  EXPECT_EQ(Shell("unzip -t out.sfx").status, 0);
}

// Each level gets its own file, such as l6.sfx, because the file of the default level is needed
// again after the loop.
std::string LevelOutput(int level) {
  std::string name = "l";
  name += std::to_string(level);
  return name + ".sfx";
}

// Every level writes an archive that unzip tests and that inflates to the files packed;
// the levels are the compressor's own (the fastest writes more than the smallest), and the
// default is the level it names.
TEST_F(MksfxTest, EveryLevelPacksASoundArchive) {
  std::string text;
  // Grows the text to at least 300 KiB, about 7900 lines. The numbers jump about (0, 919, 838 and
  // so on) while the words repeat, which gives the levels something to differ on. The product
  // stays near 63 million, well inside an int.
  for (int i = 0; text.size() < (300 << 10); ++i)
    text += "line " + std::to_string(i * 7919 % 1000) + " of a file that repeats itself\n";
  WriteFile(dir.file("data/text.txt"), text);
  std::map<int, uintmax_t> sizes;
  for (int level = 1; level <= 12; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    std::string out = LevelOutput(level);
    CommandResult made = Mksfx("-o " + out + " --stub stub --level " + std::to_string(level) + " data");
    ASSERT_EQ(made.status, 0) << made.output;
    CommandResult tested = Shell("unzip -tqq " + out);
    EXPECT_EQ(tested.status, 0) << tested.output;
    // Each level extracts into the same folder, so it is removed first. The chain stops at the
    // first step that fails, and diff -r reports missing and extra files as well as changed ones.
    CommandResult same = Shell("rm -rf x && unzip -qq " + out + " -d x && diff -r data x/data");
    EXPECT_EQ(same.status, 0) << same.output;
    sizes[level] = fs::file_size(dir.file(out));
  }
  // Only the two ends are compared; neighbouring levels may give equal sizes or even swap places
  // on a given input.
  EXPECT_GT(sizes[1], sizes[12]);
  std::string help = Mksfx("--help").output;
  // The search for "default " starts at the --level entry, so a default named earlier in the help
  // is not picked up. If that entry is absent, the inner search gives npos, the outer one then
  // does too, and the assertion catches it.
  size_t named = help.find("default ", help.find("--level N"));
  ASSERT_NE(named, std::string::npos) << help;
  // Skips the 8 characters of "default "; atoi then reads the digits and stops at whatever follows
  // them.
  std::string level = std::to_string(std::atoi(help.c_str() + named + 8));
  ASSERT_EQ(Mksfx("-o default.sfx --stub stub data").status, 0);
  // The folder data has not changed since the loop, so two runs at the same level must agree byte
  // for byte.
  EXPECT_EQ(ReadFile(dir.file("default.sfx")), ReadFile(dir.file(LevelOutput(std::stoi(level)))))
      << "the default is not level " << level << ", which --help names";
}

// A file that DEFLATE would not shrink is stored (noise, a few bytes, an empty file); a
// small file packed at the default level is never larger than at level 12, which the
// default also tries on it; a larger one is deflated. Every
// form reads back the same.
TEST_F(MksfxTest, EachFileTakesTheSmallerFormOfItsLevelsOrIsStored) {
  std::string noise(2000, '\0');
  // The fixed seed gives the same bytes on every run. The multiplication wraps modulo 2^32 by
  // design, and the top eight bits are used because the low bits of such a generator repeat after
  // short cycles. The first state is 1032213998, which gives the byte 61.
  uint32_t state = 11;
  for (char& c : noise) c = static_cast<char>((state = state * 1664525 + 1013904223) >> 24);
  WriteFile(dir.file("data/noise.bin"), noise);
  std::string text;
  // The numbers repeat after 101 lines and the text has about 200, so it compresses well although
  // it is small.
  for (int i = 0; text.size() < 4000; ++i) text += "entry " + std::to_string(i * 37 % 101) + " of a list\n";
  WriteFile(dir.file("data/small.txt"), text);
  std::map<std::string, std::map<std::string, WalkedEntry>> packed;  // options, name
  for (const std::string options : {"", "--level 12"}) {
    std::string combined = Build(options + " data");
    ExpectReadable(combined);
    // The round before left its files in x, and ExpectExtractsData extracts there again.
    Shell("rm -rf x");
    ExpectExtractsData();
    CommandResult same = Shell("diff -r data x/data");
    EXPECT_EQ(same.status, 0) << same.output;
    for (const WalkedEntry& entry : WalkCombinedFile(combined, FindSfxHeader(combined)->archiveStart).entries)
      packed[options][entry.name] = entry;
  }
  // Stored means that both sizes are equal, which for the empty file is 0 and 0.
  for (const char* name : {"data/noise.bin", "data/a.txt", "data/empty"}) {
    const WalkedEntry& entry = packed[""][name];
    EXPECT_EQ(entry.method, 0) << name;
    EXPECT_EQ(entry.compressedSize, entry.uncompressedSize) << name;
  }
  for (const char* name : {"data/small.txt", "data/sub/b.txt"}) {
    EXPECT_EQ(packed[""][name].method, 8) << name;
    // Asks for a real gain and not just method 8: 4000 bytes of text must pack into fewer than
    // 1000.
    EXPECT_LT(packed[""][name].compressedSize, packed[""][name].uncompressedSize / 4) << name;
  }
  // Less or equal, because the default may find a smaller form than level 12 does. The file
  // data/sub/b.txt is left out, since the promise covers small files and files that end up stored.
  for (const char* name : {"data/noise.bin", "data/a.txt", "data/empty", "data/small.txt"})
    EXPECT_LE(packed[""][name].compressedSize, packed["--level 12"][name].compressedSize) << name;
}

TEST_F(MksfxTest, ShowsProgressOnATerminalOnly) {
  // Data that does not compress, large enough to be worth a progress line.
  std::string noise(6 << 20, '\0');
  uint32_t state = 7;
  for (char& c : noise) c = static_cast<char>((state = state * 1664525 + 1013904223) >> 24);
  WriteFile(dir.file("data/noise.bin"), noise);
  // The script tool runs the command on a pseudo-terminal and, with -e, passes its exit status on.
  // The quoting is doubled because two shells read it: the inner one protects the path in the
  // shell that script starts, the outer one keeps the whole command a single argument.
  CommandResult onTerminal = Shell("script -qec " +
                                   ShellQuote(ShellQuote(MksfxPath()) + " -o out.sfx --stub stub data") +
                                   " /dev/null");
  ASSERT_EQ(onTerminal.status, 0) << onTerminal.output;
  EXPECT_NE(onTerminal.output.find("100%"), std::string::npos) << onTerminal.output;
  // The same command again, now with its output captured through a pipe. It also has to write over
  // the out.sfx of the first run.
  CommandResult piped = Mksfx("-o out.sfx --stub stub data");
  ASSERT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output, "");
}

TEST_F(MksfxTest, HelpAndVersion) {
  CommandResult help = Mksfx("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: mksfx -o OUT"), std::string::npos);
  CommandResult version = Mksfx("--version");
  EXPECT_EQ(version.status, 0);
  // A space follows the name here, while error messages begin with "mksfx: ", so an error line
  // would not pass as a version.
  EXPECT_EQ(version.output.rfind("mksfx ", 0), 0u) << version.output;
}

}  // namespace
