// Entry names that carry terminal controls reach no terminal as controls: an archive made
// with Python's zipfile holds names with escape sequences (clear the screen, set the
// title), C1 controls (UTF-8 encoded, and one raw CSI byte) and bidirectional controls
// (a right-to-left override, an isolate). The batch front end prints the overwrite
// question for each of them on standard error, the terminal front end shows it in a box
// under tmux; both show every control as '?'. C0 controls and DEL never reach a file name
// ('_' takes their place, on screen as on disk); the raw CSI byte of a name without the
// UTF-8 flag is read in code page 437, as the cent sign. The other names stay as stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tty/tmux_session.h"

namespace {

const std::string kMksfx = std::string(SFX_BUILD_DIR) + "/mksfx";

struct Name {
  std::string real;   // the bytes of the name, as the file on disk is called
  std::string shown;  // as a front end shows it
};

const std::vector<Name> kNames = {
    {"esc_[2J_]0;owned_.txt", "esc_[2J_]0;owned_.txt"},
    {"c1\xc2\x9b" "31m\xc2\x85.txt", "c1?31m?.txt"},
    {"bidi\xe2\x80\xaetxt.exe", "bidi?txt.exe"},
    {"iso\xe2\x81\xa6x\xe2\x81\xa9.txt", "iso?x?.txt"},
    {"raw\xc2\xa2" "31m.txt", "raw\xc2\xa2" "31m.txt"},
};

std::string Content(size_t entry) { return "entry " + std::to_string(entry) + "\n"; }

// Whether text holds nothing a terminal would obey: printable ASCII, line ends, the cent
// sign (every name here is ASCII apart from its controls and that sign) and the frames'
// line drawing (U+2500 to U+257F, in a terminal that takes UTF-8).
bool OnlyPrintable(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (text.compare(i, 2, "\xc2\xa2") == 0) ++i;
    else if (c == 0xE2 && i + 2 < text.size() && (text[i + 1] == '\x94' || text[i + 1] == '\x95'))
      i += 2;
    else if (c != '\n' && (c < 0x20 || c >= 0x7F)) return false;
  }
  return true;
}

class ScreenNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // zipfile writes names beyond ASCII in UTF-8 (flag bit 11); the raw CSI byte, which
    // no Python name encodes to, replaces a placeholder in both headers afterwards.
    WriteFile(dir_.file("make.py"),
              "import zipfile\n"
              "names = ['esc\\x1b[2J\\x1b]0;owned\\x07.txt', 'c1\\u009b31m\\u0085.txt',\n"
              "         'bidi\\u202etxt.exe', 'iso\\u2066x\\u2069.txt', 'raw@31m.txt']\n"
              "with zipfile.ZipFile('names.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
              "    for i, n in enumerate(names):\n"
              "        z.writestr(n, f'entry {i}\\n')\n"
              "data = open('names.zip', 'rb').read().replace(b'raw@31m', b'raw\\x9b31m')\n"
              "open('names.zip', 'wb').write(data)\n");
    ASSERT_EQ(RunCommand("cd " + ShellQuote(dir_.path()) + " && python3 make.py && " + kMksfx +
                         " -o setup --folder out names.zip >/dev/null"),
              0);
  }

  // Unzips once with the batch front end, so that every name is there to be asked about.
  void UnzipOnce() {
    ASSERT_EQ(RunCommand("cd " + ShellQuote(dir_.path()) +
                         " && FERROX_UI=batch ./setup </dev/null 2>/dev/null"),
              0);
    for (size_t i = 0; i < kNames.size(); ++i)
      ASSERT_EQ(ReadFile(dir_.file("out/" + kNames[i].real)), Content(i)) << kNames[i].shown;
  }

  TempDir dir_;
};

TEST_F(ScreenNames, BatchPrintsEveryControlAsAQuestionMark) {
  UnzipOnce();
  std::string errors = CaptureOutput("cd " + ShellQuote(dir_.path()) +
                                     " && FERROX_UI=batch ./setup </dev/null 2>&1 >/dev/null");
  for (const Name& name : kNames)
    EXPECT_NE(errors.find("File out/" + name.shown + " already exists.  Overwrite file?"),
              std::string::npos)
        << name.shown << "\n" << errors;
  EXPECT_TRUE(OnlyPrintable(errors)) << errors;
}

TEST_F(ScreenNames, TerminalShowsEveryControlAsAQuestionMark) {
  UnzipOnce();
  WriteFile(dir_.file("run.sh"), "FERROX_UI=tty ./setup\necho DONE-$?\n");
  TmuxSession term(80, 24, dir_.path());
  ASSERT_TRUE(term.started());
  std::string screen;
  ASSERT_TRUE(term.WaitFor("$", &screen, 10)) << screen;
  term.Type("sh run.sh\n");
  ASSERT_TRUE(term.WaitFor("Unzip To Folder:", &screen)) << screen;
  term.Keys({"Enter"});
  for (const Name& name : kNames) {
    SCOPED_TRACE(name.shown);
    ASSERT_TRUE(term.WaitFor("File out/" + name.shown + " already exists.", &screen)) << screen;
    EXPECT_TRUE(OnlyPrintable(screen)) << screen;
    EXPECT_NE(screen.find("To unzip all files in setup"), std::string::npos)
        << "the dialog behind the box is still drawn";
    term.Type("y");
  }
  ASSERT_TRUE(term.WaitFor("5 file(s) unzipped successfully", &screen)) << screen;
  term.Keys({"Enter"});
  term.Keys({"Escape"});
  ASSERT_TRUE(term.WaitFor("DONE-", &screen)) << screen;
  for (size_t i = 0; i < kNames.size(); ++i)
    EXPECT_EQ(ReadFile(dir_.file("out/" + kNames[i].real)), Content(i)) << kNames[i].shown;
}

}  // namespace
