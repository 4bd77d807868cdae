// Archives written by real tools, made during the test: every file comes out byte for byte
// as unzip extracts it, dated as the archive says, with its folders made and counted right.
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "extract/pass_fixture.h"
#include "spine/sfx_state.h"
#include "support/case_name.h"
#include "support/sfx_file.h"

namespace {

namespace fs = std::filesystem;

// A tree with the sizes that matter to the pieces (0, one piece, a little more), text and
// incompressible data larger than the window, nested folders, a name with a blank.
void MakeTree(const std::string& root) {
  std::mt19937 random(1951);
  auto bytes = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
  };
  std::string text;
  for (int line = 0; text.size() < 200000; ++line)
    text += "line " + std::to_string(line * 7919 % 100003) + " of the long text\n";
  fs::create_directories(root + "/text/sub dir");
  fs::create_directories(root + "/bin");
  fs::create_directories(root + "/empty folder");
  WriteFile(root + "/empty.txt", "");
  WriteFile(root + "/piece.bin", bytes(2048));
  WriteFile(root + "/piece1.bin", bytes(2049));
  WriteFile(root + "/text/long.txt", text);
  WriteFile(root + "/text/sub dir/notes.txt", "a few words\n");
  WriteFile(root + "/bin/random.bin", bytes(70000));
}

struct ToolCase {
  const char* name;
  const char* command;  // run in the tree; {a} is the archive
  const char* password;
  bool combined;        // packed by mksfx into a combined file first
};

class ToolArchives : public PassTest, public ::testing::WithParamInterface<ToolCase> {
 protected:
  // Entry name -> the epoch time its DOS date and time stand for, as Python reads them.
  std::map<std::string, long long> EntryTimes(const std::string& archive) {
    std::string script = temp.file("times.py");
    WriteFile(script,
              "import sys, time, zipfile\n"
              "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
              "    if not i.is_dir():\n"
              "        name = i.filename[2:] if i.filename.startswith('./') else i.filename\n"
              "        print(int(time.mktime(i.date_time + (0, 0, -1))), name)\n");
    std::string listing = temp.file("times.txt");
    EXPECT_EQ(RunCommand("python3 " + script + " " + archive + " > " + listing), 0);
    std::map<std::string, long long> times;
    std::istringstream in(ReadFile(listing));
    long long t;
    std::string name;
    while (in >> t && std::getline(in >> std::ws, name)) times[name] = t;
    return times;
  }

  // The archive's offset in a combined file: the header record's archiveStart.
  static uint32_t ArchiveStartOf(const std::string& combined) {
    std::optional<SfxFileHeader> header = FindSfxHeader(ReadFile(combined));
    EXPECT_TRUE(header.has_value());
    return header ? header->archiveStart : 0;
  }
};

TEST_P(ToolArchives, ExtractLikeUnzip) {
  const ToolCase& c = GetParam();
  std::string tree = temp.file("tree");
  MakeTree(tree);
  std::string archive = temp.file("made.zip");
  std::string command = c.command;
  command.replace(command.find("{a}"), 3, archive);
  ASSERT_EQ(RunCommand("cd '" + tree + "' && ( " + command + " ) > /dev/null"), 0) << command;

  std::string reference = temp.file("reference");
  std::string unzip = "unzip -qq " + (c.password ? "-P '" + std::string(c.password) + "' " : "") +
                      archive + " -d " + reference;
  ASSERT_EQ(RunCommand(unzip), 0);

  if (c.combined) {
    // A stand-in stub: the header record is all that the building tool needs of it.
    std::string stub = temp.file("stub");
    WriteFile(stub, std::string(1000, 'M') + sfxSignature +
                        std::string(46, '\0') + std::string(500, 'M'));
    std::string combined = temp.file("combined");
    ASSERT_EQ(RunCommand(std::string(SFX_BUILD_DIR) + "/mksfx --stub " + stub + " -o " +
                         combined + " " + archive + " > /dev/null"),
              0);
    UseArchive(combined, ArchiveStartOf(combined));
  } else {
    UseArchive(archive);
  }
  if (c.password) SetPassword(c.password);
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(seam.messageBoxes.empty()) << seam.messageBoxes[0].text;

  std::vector<std::string> files = FilesBelow(reference);
  ASSERT_EQ(FilesBelow(target), files);
  EXPECT_EQ(sfx.filesExtracted, files.size());
  std::map<std::string, long long> times = EntryTimes(archive);
  for (const std::string& file : files) {
    EXPECT_TRUE(ReadFile(Out(file)) == ReadFile(reference + "/" + file)) << file;
    ASSERT_TRUE(times.count(file)) << file;
    EXPECT_EQ(ModTime(Out(file)), times[file]) << file;
  }
  EXPECT_TRUE(fs::is_directory(Out("text/sub dir")));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolArchives,
    ::testing::Values(
        ToolCase{"zip_deflated", "zip -q -r {a} .", nullptr, false},
        ToolCase{"zip_stored", "zip -q -r -0 {a} .", nullptr, false},
        ToolCase{"zip_encrypted", "zip -q -r -P 'pass word' {a} .", "pass word", false},
        ToolCase{"zip_encrypted_stored", "zip -q -r -0 -P secret {a} .", "secret", false},
        ToolCase{"sevenzip_deflated", "7zz a -tzip -bso0 -bsp0 {a} .", nullptr, false},
        ToolCase{"sevenzip_stored", "7zz a -tzip -mx0 -bso0 -bsp0 {a} .", nullptr, false},
        ToolCase{"sevenzip_zipcrypto", "7zz a -tzip -psecret -mem=ZipCrypto -bso0 -bsp0 {a} .",
                 "secret", false},
        ToolCase{"python_deflated",
                 "python3 -c \"import os,sys,zipfile;z=zipfile.ZipFile(sys.argv[1],'w',"
                 "zipfile.ZIP_DEFLATED);[z.write(os.path.join(d,f)) for d,_,fs in os.walk('.') "
                 "for f in fs]\" {a}",
                 nullptr, false},
        ToolCase{"python_stored",
                 "python3 -c \"import os,sys,zipfile;z=zipfile.ZipFile(sys.argv[1],'w');"
                 "[z.write(os.path.join(d,f)) for d,_,fs in os.walk('.') for f in fs]\" {a}",
                 nullptr, false},
        ToolCase{"zip_streamed_through_mksfx", "zip -q -r -fz- - . | cat > {a}", nullptr, true},
        ToolCase{"bsdtar_through_mksfx", "bsdtar --format zip -cf {a} .", nullptr, true},
        ToolCase{"zip_encrypted_through_mksfx", "zip -q -r -P secret {a} .", "secret", true}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

// The three password outcomes on archives of both check-byte kinds: zip writes descriptors
// (the check byte is the time's high byte), 7-Zip does not (the CRC's high byte).
struct PasswordCase {
  const char* command;
  const char* password;  // null: none given
  int code;
  int message;  // -1 none
};

class Passwords : public PassTest, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(Passwords, OnlyTheRightPasswordExtracts) {
  const PasswordCase& c = GetParam();
  WriteFile(temp.file("plain.txt"), std::string(5000, 'p') + "lain\n");
  std::string command = std::string("cd ") + temp.path() + " && " + c.command + " > /dev/null";
  ASSERT_EQ(RunCommand(command), 0);
  UseArchive(temp.file("locked.zip"));
  std::string password = c.password ? c.password : "";
  if (password == "wrong") {
    // The check byte lets one wrong password in 256 through; take one whose check byte
    // Python's zipfile rejects for this archive's random encryption header.
    WriteFile(temp.file("check.py"),
              "import sys, zipfile\n"
              "try:\n"
              "    zipfile.ZipFile(sys.argv[1]).read('plain.txt', pwd=sys.argv[2].encode())\n"
              "except RuntimeError:\n"
              "    sys.exit(3)\n"
              "except Exception:\n"
              "    pass\n");
    bool rejected = false;
    for (int i = 0; i < 50 && !rejected; ++i) {
      password = "wrong" + std::to_string(i);
      rejected = RunCommand("python3 " + temp.file("check.py") + " " + temp.file("locked.zip") +
                            " " + password) == 3;
    }
    ASSERT_TRUE(rejected);
  }
  if (c.password) SetPassword(password);
  EXPECT_EQ(Run(), c.code);
  EXPECT_EQ(BoxTexts(), c.message < 0 ? std::vector<std::string>{}
                                      : std::vector<std::string>{Text(c.message)});
  if (c.code == 0) EXPECT_EQ(ReadFile(Out("plain.txt")), ReadFile(temp.file("plain.txt")));
  else EXPECT_FALSE(fs::exists(Out("plain.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Passwords,
    ::testing::Values(PasswordCase{"zip -q -P right locked.zip plain.txt", "right", 0, -1},
                      PasswordCase{"zip -q -P right locked.zip plain.txt", "wrong", 2, 1},
                      PasswordCase{"zip -q -P right locked.zip plain.txt", nullptr, 2, 0},
                      PasswordCase{"7zz a -tzip -pright -mem=ZipCrypto locked.zip plain.txt",
                                   "right", 0, -1},
                      PasswordCase{"7zz a -tzip -pright -mem=ZipCrypto locked.zip plain.txt",
                                   "wrong", 2, 1},
                      PasswordCase{"7zz a -tzip -pright -mem=ZipCrypto locked.zip plain.txt",
                                   nullptr, 2, 0}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) {
      std::string command = info.param.command;
      std::string tool = command.substr(0, command.find(' '));
      return WordsName(tool) + "_" + (info.param.password ? info.param.password : "no_password");
    });

}  // namespace
