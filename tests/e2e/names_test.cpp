// Entry names from the archives of real tools, packed by mksfx and unzipped by the built
// stub with the batch front end: every name comes out exactly as its maker meant it, in
// UTF-8, on disk and in the stub's lines. The tools run here, on files named by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kCafe = "caf\u00e9.txt";
const std::string kGroesse = "Gr\u00f6\u00dfe.txt";
const std::string kRussian = "\u041f\u0440\u0438\u0432\u0435\u0442.txt";  // Privet
const std::string kJapanese = "\u65e5\u672c\u8a9e.txt";                    // Nihongo

struct NameCase {
  const char* label;
  std::string file;      // the file the tool packs (its name in UTF-8 on disk here)
  const char* command;   // run in src; {f} is the file, the archive is ../in.zip
  const char* options;   // for mksfx
  std::string expected;  // the name the stub writes
};

class ToolNames : public ::testing::TestWithParam<NameCase> {
 protected:
  TempDir temp;
};

TEST_P(ToolNames, ComeOutAsTheirMakersMeantThem) {
  const NameCase& c = GetParam();
  fs::create_directories(temp.file("src"));
  WriteFile(temp.file("src/" + c.file), "made by " + std::string(c.label) + "\n");
  std::string command = c.command;
  command.replace(command.find("{f}"), 3, ShellQuote(c.file));
  // The tools take the names on the command line as the locale's: UTF-8, as they are.
  ASSERT_EQ(RunCommand("cd " + ShellQuote(temp.file("src")) + " && LC_ALL=C.UTF-8 " + command + " >/dev/null"), 0);
  CommandResult made = RunCapture("cd " + ShellQuote(temp.path()) + " && " + ShellQuote(MksfxPath()) +
                                  " -o setup " + c.options + " in.zip");
  ASSERT_EQ(made.status, 0) << made.output;
  CommandResult run = RunCapture("cd " + ShellQuote(temp.path()) +
                                 " && FERROX_UI=batch ./setup /AUTO out < /dev/null");
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.file("out")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{c.expected});
  EXPECT_EQ(ReadFile(temp.file("out/" + c.expected)), "made by " + std::string(c.label) + "\n");
}

// bsdtar writes the names in the code page it is told, unflagged: the stub reads them in
// code page 437 unless mksfx was told their code page. The cp866 bytes of the Russian
// name (8F E0 A8 A2 A5 E2) read in code page 437 are the expected line-drawing letters.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolNames,
    ::testing::Values(
        NameCase{"zip", kCafe, "zip -q ../in.zip {f}", "", kCafe},
        NameCase{"zip_without_extra_fields", kCafe, "zip -q -X ../in.zip {f}", "", kCafe},
        NameCase{"bsdtar_cp437", kGroesse,
                 "bsdtar --format zip --options zip:hdrcharset=CP437 -cf ../in.zip {f}", "", kGroesse},
        NameCase{"bsdtar_cp866_as_437", kRussian,
                 "bsdtar --format zip --options zip:hdrcharset=CP866 -cf ../in.zip {f}", "",
                 "\u00c5\u03b1\u00bf\u00f3\u00d1\u0393.txt"},
        NameCase{"bsdtar_cp866", kRussian,
                 "bsdtar --format zip --options zip:hdrcharset=CP866 -cf ../in.zip {f}",
                 "--name-encoding cp866", kRussian},
        NameCase{"bsdtar_cp932", kJapanese,
                 "bsdtar --format zip --options zip:hdrcharset=CP932 -cf ../in.zip {f}",
                 "--name-encoding cp932", kJapanese},
        NameCase{"sevenzip", kCafe, "7zz a -tzip -bd ../in.zip {f}", "", kCafe},
        NameCase{"python", kJapanese, "python3 -m zipfile -c ../in.zip {f}", "", kJapanese}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

class Names : public ::testing::Test {
 protected:
  CommandResult Mksfx(const std::string& arguments) {
    return RunCapture("cd " + ShellQuote(temp.path()) + " && " + ShellQuote(MksfxPath()) + " -o setup " +
                      arguments);
  }
  CommandResult Unzip() {
    return RunCapture("cd " + ShellQuote(temp.path()) + " && FERROX_UI=batch ./setup /AUTO out < /dev/null");
  }
  TempDir temp;
};

// An entry made on DOS in code page 437, handmade as no tool here writes one, beside one
// made on Unix: mksfx leaves the first as its bytes and flags the second; the stub reads
// the first in code page 437. With --name-encoding the first is converted by mksfx.
TEST_F(Names, DosMadeEntryIsCodePage437) {
  ASSERT_EQ(RunCommand("python3 " + ShellQuote(SFX_SOURCE_DIR "/tests/tools/craft_zip.py") +
                       " made_on_dos_and_unix " + ShellQuote(temp.file("in.zip"))),
            0);
  for (const char* options : {"", "--name-encoding cp437"}) {
    SCOPED_TRACE(options);
    fs::remove_all(temp.file("out"));
    CommandResult made = Mksfx(std::string(options) + " in.zip");
    ASSERT_EQ(made.status, 0) << made.output;
    CommandResult run = Unzip();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(temp.file("out/" + kGroesse)), "dos 437\n");
    EXPECT_EQ(ReadFile(temp.file("out/caf\u251c\u2310.txt")), "dos utf-8 bytes\n");
    EXPECT_EQ(ReadFile(temp.file("out/unix-" + kCafe)), "unix utf-8\n");
  }
  // What unzip reads in the combined file: the flag on the Unix name and the converted ones.
  CommandResult listed = RunCapture("cd " + ShellQuote(temp.path()) +
                                    " && python3 -c \"import zipfile; [print(i.flag_bits & 0x800, i.filename) "
                                    "for i in zipfile.ZipFile('setup').infolist()]\"");
  EXPECT_EQ(listed.output, "2048 " + kGroesse + "\n2048 caf\u251c\u2310.txt\n2048 unix-" + kCafe + "\n");
}

// A name not valid in the code page given, a code page nobody knows and a packed file
// whose name is not UTF-8: each refused in one line that names it; the last is stored
// from its code page when one is given.
TEST_F(Names, RefusalsNameTheName) {
  std::string zip = ShellQuote(temp.file("in.zip"));
  // 0x80 is no character of cp932; Python's zipfile writes it unflagged when patched in.
  ASSERT_EQ(RunCommand("cd " + ShellQuote(temp.path()) + " && python3 -c \"import zipfile\n"
                       "z = zipfile.ZipFile('in.zip', 'w'); z.writestr('bad@.txt', 'x'); z.close()\n"
                       "d = open('in.zip', 'rb').read().replace(b'bad@', b'bad\\x80')\n"
                       "open('in.zip', 'wb').write(d)\""),
            0);
  CommandResult bad = Mksfx("--name-encoding cp932 in.zip");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.output, "mksfx: bad\\x80.txt: not a name in code page cp932\n");
  CommandResult unknown = Mksfx("--name-encoding no-such-page in.zip");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.output.substr(0, unknown.output.find('\n')),
            "mksfx: --name-encoding: unknown code page no-such-page");

  fs::create_directories(temp.file("pack"));
  WriteFile(temp.file("pack/\x8f\xe0\xa8\xa2\xa5\xe2.txt"), "cp866 name\n");  // kRussian in cp866
  CommandResult refused = Mksfx("pack");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output,
            "mksfx: \\x8F\\xE0\\xA8\\xA2\\xA5\\xE2.txt: name not in UTF-8; --name-encoding CP stores it "
            "converted from its code page CP\n");
  CommandResult made = Mksfx("--name-encoding cp866 pack");
  ASSERT_EQ(made.status, 0) << made.output;
  CommandResult run = Unzip();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadFile(temp.file("out/pack/" + kRussian)), "cp866 name\n");
}

// A folder entry alone makes its (empty) folder; two names that differ only by
// a control character come out as one name with '_', and the second is asked about even
// though the archive's author chose to overwrite without asking.
TEST_F(Names, EmptyFolderAndControlCharacters) {
  fs::create_directories(temp.file("src/logs"));
  ASSERT_EQ(RunCommand("cd " + ShellQuote(temp.file("src")) + " && zip -q ../in.zip logs"), 0);
  ASSERT_EQ(Mksfx("in.zip").status, 0);
  CommandResult run = Unzip();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::is_directory(temp.file("out/logs")));
  EXPECT_TRUE(fs::is_empty(temp.file("out/logs")));

  fs::remove_all(temp.file("out"));
  ASSERT_EQ(RunCommand("cd " + ShellQuote(temp.path()) + " && python3 -c \"import zipfile\n"
                       "z = zipfile.ZipFile('in.zip', 'w')\n"
                       "z.writestr('a\\x01b.txt', 'first'); z.writestr('a\\x02b.txt', 'second')\""),
            0);
  ASSERT_EQ(Mksfx("--overwrite in.zip").status, 0);
  run = Unzip();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("File out/a_b.txt already exists.  Overwrite file?"), std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(temp.file("out/a_b.txt")), "second");  // batch answers Yes
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.file("out")), fs::directory_iterator()), 1);
}

}  // namespace
