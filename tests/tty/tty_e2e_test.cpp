// The combined file in a real terminal: mksfx makes it, a shell under tmux runs it with
// the terminal front end, and the test reads the screen and types like a user. Every run
// also checks that the terminal is handed back as it was found (stty settings, a working
// shell prompt) and the program's exit status: 0 after a pass that ran to its end, 1 when
// no pass ran or it was aborted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "support/long_pass.h"
#include "support/temp_dir.h"
#include "tty/tmux_session.h"

namespace fs = std::filesystem;

namespace {

const std::string kStub = std::string(SFX_BUILD_DIR) + "/sfxstub";
const std::string kMksfx = std::string(SFX_BUILD_DIR) + "/mksfx";

// The words of text appear on the screen in this order, other words allowed in between
// (a box drawn over the dialog has pieces of the dialog beside it on its rows). Frames,
// in ASCII or line drawing (U+2500 to U+257F), part words as blanks do.
bool WordsInOrder(std::string screen, const std::string& text) {
  for (size_t at = 0; (at = screen.find('\xE2', at)) != std::string::npos;)
    if (at + 2 < screen.size() && (screen[at + 1] == '\x94' || screen[at + 1] == '\x95'))
      screen.replace(at, 3, " ");
    else
      ++at;
  auto words = [](const std::string& s) {
    std::vector<std::string> out;
    std::string word;
    for (char c : s + " ") {
      if (c == ' ' || c == '\n' || c == '|') {
        if (!word.empty()) out.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    return out;
  };
  std::vector<std::string> shown = words(screen), wanted = words(text);
  size_t next = 0;
  for (const std::string& word : shown)
    if (next < wanted.size() && word == wanted[next]) ++next;
  return next == wanted.size();
}

size_t Count(const std::string& screen, const std::string& text) {
  size_t count = 0;
  for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1))
    ++count;
  return count;
}

// The cells that text takes in the terminal, as the C library's UTF-8 locale counts them
// (tmux counts the same way): wide characters two, combining marks none.
int Cells(const std::string& text) {
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) return -1;
  std::wstring wide(text.size() + 1, L'\0');
  size_t count = std::mbstowcs(wide.data(), text.c_str(), wide.size());
  int cells = count == static_cast<size_t>(-1) ? -1 : wcswidth(wide.data(), count);
  std::setlocale(LC_CTYPE, "C");
  return cells;
}

// The lines of a screen.
std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

// The cell column at which needle starts on the row, -1 where it is not.
int CellColumn(const std::string& row, const std::string& needle, size_t from = 0) {
  size_t at = row.find(needle, from);
  return at == std::string::npos ? -1 : Cells(row.substr(0, at));
}

// A screen's rows as cells: each cell holds the character that starts in it (with the
// marks joined to it), the right half of a wide character holds "".
using CellRows = std::vector<std::vector<std::string>>;

CellRows CellsOf(const std::string& screen) {
  CellRows grid;
  for (const std::string& row : Rows(screen)) {
    std::vector<std::string> cells;
    for (size_t pos = 0; pos < row.size();) {
      size_t length = 1;
      while (pos + length < row.size() && (row[pos + length] & 0xC0) == 0x80) ++length;
      std::string character = row.substr(pos, length);
      int width = Cells(character);
      if (width == 0 && !cells.empty()) {
        cells.back() += character;
      } else {
        cells.push_back(character);
        if (width == 2) cells.push_back("");
      }
      pos += length;
    }
    grid.push_back(cells);
  }
  return grid;
}

// The cell at (column, row); a blank beyond what the screen holds (tmux leaves out
// trailing blanks).
std::string At(const CellRows& grid, int column, int row) {
  if (row < 0 || row >= static_cast<int>(grid.size()) || column < 0) return " ";
  const auto& cells = grid[row];
  return column < static_cast<int>(cells.size()) ? cells[column] : " ";
}

// The characters of a window's frame: across, down, and the corners.
struct FrameGlyphs {
  std::string across, down, topLeft, topRight, bottomLeft, bottomRight;
};
const FrameGlyphs kAscii{"-", "|", "+", "+", "+", "+"};
const FrameGlyphs kSingle{"\u2500", "\u2502", "\u250c", "\u2510", "\u2514", "\u2518"};
const FrameGlyphs kDouble{"\u2550", "\u2551", "\u2554", "\u2557", "\u255a", "\u255d"};

// A window on the screen, in cells, its frame included; bottom is -1 when no bottom edge
// was found.
struct Frame {
  int left, top, right, bottom;
};

// The windows whose caption rows ("<corner> Title ...[X]<corner>") are on the screen in
// these glyphs, each with the first bottom edge below it whose corners stand under its own.
std::vector<Frame> Captions(const CellRows& grid, const FrameGlyphs& glyphs) {
  std::vector<Frame> found;
  for (int row = 0; row < static_cast<int>(grid.size()); ++row)
    for (int left = 0; left < static_cast<int>(grid[row].size()); ++left) {
      if (At(grid, left, row) != glyphs.topLeft || At(grid, left + 1, row) != " ") continue;
      int right = left + 4;
      while (right < static_cast<int>(grid[row].size()) &&
             !(At(grid, right, row) == glyphs.topRight && At(grid, right - 1, row) == "]" &&
               At(grid, right - 2, row) == "X" && At(grid, right - 3, row) == "["))
        ++right;
      if (right >= static_cast<int>(grid[row].size())) continue;
      Frame frame{left, row, right, -1};
      for (int below = row + 1; below < static_cast<int>(grid.size()); ++below)
        if (At(grid, left, below) == glyphs.bottomLeft &&
            At(grid, right, below) == glyphs.bottomRight) {
          frame.bottom = below;
          break;
        }
      found.push_back(frame);
      left = right;
    }
  return found;
}

// What is wrong with the frame's sides and bottom edge on the screen; empty when they are
// whole, each character in its cell.
std::string FrameFault(const CellRows& grid, const Frame& frame, const FrameGlyphs& glyphs) {
  if (frame.bottom < 0) return "no bottom edge";
  for (int row = frame.top + 1; row < frame.bottom; ++row)
    for (int column : {frame.left, frame.right})
      if (At(grid, column, row) != glyphs.down)
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": '" +
               At(grid, column, row) + "'";
  for (int column = frame.left + 1; column < frame.right; ++column)
    if (At(grid, column, frame.bottom) != glyphs.across)
      return "bottom edge column " + std::to_string(column);
  return "";
}

// The rows inside a frame, each its cells between the sides.
std::vector<std::string> Inside(const CellRows& grid, const Frame& frame) {
  std::vector<std::string> rows;
  for (int row = frame.top + 1; row < frame.bottom; ++row) {
    std::string text;
    for (int column = frame.left + 1; column < frame.right; ++column) text += At(grid, column, row);
    rows.push_back(text);
  }
  return rows;
}

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

class TtyEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = dir_.file("out");
    WriteFile(dir_.file("alpha.txt"), "alpha\n");
    WriteFile(dir_.file("beta.txt"), "beta\n");
  }

  // The combined file setup.sfx from the given inputs, unzipping to out_.
  void MakeSfx(const std::string& inputs, const std::string& options = "") {
    std::string command = "cd " + ShellQuote(dir_.path()) + " && " + kMksfx +
                          " -o setup.sfx --folder " + ShellQuote(out_) + " " + options + " " +
                          inputs + " >/dev/null 2>&1 && echo made";
    ASSERT_NE(CaptureOutput(command).find("made"), std::string::npos) << command;
  }

  // Starts the terminal and, in it, the combined file between two readings of the
  // terminal's settings; then waits for the main dialog.
  void Run(int columns = 80, int rows = 24, const std::string& waitText = "Unzip To Folder:",
           const std::string& environment = "FERROX_UI=tty", const std::string& arguments = "") {
    // The locale says UTF-8, as the terminal takes it (tmux's panes do), whatever the
    // test's own environment: frames in line drawing, unless environment says otherwise.
    WriteFile(dir_.file("run.sh"),
              "unset LC_ALL LC_CTYPE; export LANG=C.UTF-8\n"
              "trap : INT\n"  // Ctrl-C is for the program; the script goes on
              "stty -a > stty-before.txt\n" +
                  environment + " sh -c 'echo $$ > stub.pid; exec ./setup.sfx " + arguments + "'\n"
              "code=$?\n"
              "stty -a > stty-after.txt\n"
              "echo \"EXIT-CODE=$code\"\n");
    term_ = std::make_unique<TmuxSession>(columns, rows, dir_.path());
    ASSERT_TRUE(term_->started());
    ASSERT_TRUE(term_->WaitFor("$", &screen_, 10)) << screen_;
    term_->Type("sh run.sh\n");
    ASSERT_TRUE(term_->WaitFor(waitText, &screen_)) << screen_;
  }

  // The program has ended with this exit status and left the terminal as it found it.
  void ExpectEndedAndTerminalRestored(int exitCode) {
    ASSERT_TRUE(term_->WaitFor("EXIT-CODE=", &screen_)) << screen_;
    EXPECT_NE(screen_.find("EXIT-CODE=" + std::to_string(exitCode) + "\n"), std::string::npos)
        << screen_;
    ASSERT_TRUE(term_->WaitFor("$ ", &screen_, 10)) << screen_;
    // The settings, apart from the first line (speed and size, which a test may change).
    auto settings = [&](const char* name) {
      std::string text = ReadFile(dir_.file(name));
      return text.substr(std::min(text.size(), text.find('\n') + 1));
    };
    std::string before = settings("stty-before.txt");
    EXPECT_NE(before.find("icanon"), std::string::npos) << before;
    EXPECT_EQ(settings("stty-after.txt"), before);
    // The shell reads and echoes a line again.
    term_->Type("echo usable-$((6*7))\n");
    EXPECT_TRUE(term_->WaitFor("usable-42", &screen_, 10)) << screen_;
  }

  TempDir dir_;
  std::string out_;
  std::unique_ptr<TmuxSession> term_;
  std::string screen_;
};

TEST_F(TtyEndToEnd, MainDialogUnzipsReportsAndClosesWithEscape) {
  MakeSfx("alpha.txt beta.txt");
  Run();
  for (const char* text : {"Ferrox Self-Extractor [setup.sfx]", "Unzip To Folder:",
                           "[ ] Overwrite Files Without Prompting", "Unzip", "Run Ferrox",
                           "Close", "About", "Help"})
    EXPECT_NE(screen_.find(text), std::string::npos) << text << "\n" << screen_;
  EXPECT_TRUE(WordsInOrder(screen_, "To unzip all files in setup.sfx to the specified folder "
                                    "press the Unzip button."))
      << screen_;
  EXPECT_NE(screen_.find("[" + out_), std::string::npos) << screen_;

  term_->Keys({"Enter"});
  // The report shows in its box and in the status line; Enter closes the box.
  const std::string report = "2 file(s) unzipped successfully";
  ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) { return Count(s, report) == 2; },
                               &screen_))
      << screen_;
  EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "alpha\n");
  EXPECT_EQ(ReadFile(out_ + "/beta.txt"), "beta\n");
  term_->Keys({"Enter"});
  ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) { return Count(s, report) == 1; },
                               &screen_))
      << screen_;
  EXPECT_NE(screen_.find("Unzip To Folder:"), std::string::npos) << "the dialog stays open";

  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(0);
}

TEST_F(TtyEndToEnd, OverwriteQuestionAnsweredNoKeepsTheFile) {
  MakeSfx("alpha.txt beta.txt");
  ASSERT_EQ(RunCommand("mkdir -p " + ShellQuote(out_)), 0);
  WriteFile(out_ + "/alpha.txt", "kept\n");
  Run();
  term_->Keys({"Enter"});
  ASSERT_TRUE(term_->WaitFor("Overwrite file?", &screen_)) << screen_;
  EXPECT_TRUE(WordsInOrder(screen_, "already exists. Overwrite file?")) << screen_;
  term_->Type("n");
  ASSERT_TRUE(term_->WaitFor("unzipped successfully", &screen_)) << screen_;
  EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "kept\n");
  EXPECT_EQ(ReadFile(out_ + "/beta.txt"), "beta\n");
  term_->Keys({"Enter"});
  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(0);
}

// The arrow keys move between the question's buttons: Right from Yes and Enter is No.
TEST_F(TtyEndToEnd, OverwriteQuestionAnsweredByArrowAndEnter) {
  MakeSfx("alpha.txt beta.txt");
  ASSERT_EQ(RunCommand("mkdir -p " + ShellQuote(out_)), 0);
  WriteFile(out_ + "/alpha.txt", "kept\n");
  Run();
  term_->Keys({"Enter"});
  ASSERT_TRUE(term_->WaitFor("Overwrite file?", &screen_)) << screen_;
  term_->Keys({"Right", "Enter"});
  ASSERT_TRUE(term_->WaitFor("unzipped successfully", &screen_)) << screen_;
  EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "kept\n");
  EXPECT_EQ(ReadFile(out_ + "/beta.txt"), "beta\n");
  term_->Keys({"Enter"});
  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(0);
}

TEST_F(TtyEndToEnd, PasswordIsMaskedAndUnlocksTheEntries) {
  MakeSfx("alpha.txt beta.txt", "--password s3cr3t");
  Run();
  term_->Keys({"Enter"});
  ASSERT_TRUE(term_->WaitFor("Please type the password:", &screen_)) << screen_;
  EXPECT_NE(screen_.find("Ferrox Self-Extractor - Password"), std::string::npos) << screen_;
  term_->Type("s3cr3t");
  ASSERT_TRUE(term_->WaitFor("[******", &screen_)) << screen_;
  EXPECT_EQ(screen_.find("s3cr3t"), std::string::npos) << screen_;
  term_->Keys({"Enter"});
  ASSERT_TRUE(term_->WaitFor("2 file(s) unzipped successfully", &screen_)) << screen_;
  EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "alpha\n");
  term_->Keys({"Enter"});
  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(0);
}

TEST_F(TtyEndToEnd, HelpAndAboutShowTheirTextsAndClose) {
  MakeSfx("alpha.txt");
  Run();
  struct { const char* key; const char* text; } boxes[] = {
      {"M-h", "To unzip all files in setup.sfx press the \"Unzip\" button. Files will be "
              "unzipped to the folder specified in the \"Unzip To Folder\" field."},
      {"M-a", "This self-extracting Zip file was created by Ferrox Self-Extractor"},
  };
  for (const auto& box : boxes) {
    term_->Keys({box.key});
    ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) { return WordsInOrder(s, box.text); },
                                 &screen_))
        << box.key << "\n" << screen_;
    term_->Keys({"Enter"});
    ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) { return !WordsInOrder(s, box.text); },
                                 &screen_))
        << box.key << "\n" << screen_;
  }
  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(1);
}

// A mouse click acts when the button is released on the control, as on Windows.
TEST_F(TtyEndToEnd, ClickOnTheCheckBoxTogglesItOnRelease) {
  MakeSfx("alpha.txt");
  Run();
  // Find the check box on the screen and click its box with an SGR mouse report.
  std::istringstream rows(screen_);
  std::string line;
  int row = 0, column = -1;
  for (; std::getline(rows, line); ++row)
    if (size_t at = line.find("[ ] Overwrite"); at != std::string::npos) {
      column = Cells(line.substr(0, at)) + 1;  // in cells: a frame of line drawing is before it
      break;
    }
  ASSERT_GE(column, 0) << screen_;
  // SGR mouse reports of the left button at a cell: pressed, moved with it held, released.
  auto mouse = [&](int code, int atColumn, int atRow, char final) {
    term_->Type("\x1b[<" + std::to_string(code) + ";" + std::to_string(atColumn + 1) + ";" +
                std::to_string(atRow + 1) + final);
  };
  // Held down it shows pressed (inverse) and is not ticked yet; moved off and released
  // there it stays as it was.
  mouse(0, column, row, 'M');
  ASSERT_TRUE(term_->WaitUntil([&](const std::string&) {
    return term_->ScreenWithAttributes().find("\x1b[7m[ ]") != std::string::npos;
  }, &screen_)) << term_->ScreenWithAttributes();
  EXPECT_NE(screen_.find("[ ] Overwrite"), std::string::npos) << screen_;
  mouse(32, column, row + 2, 'M');
  ASSERT_TRUE(term_->WaitUntil([&](const std::string&) {
    return term_->ScreenWithAttributes().find("\x1b[7m[ ]") == std::string::npos;
  }, &screen_)) << term_->ScreenWithAttributes();
  mouse(0, column, row + 2, 'm');
  // Pressed and released on it: ticked (and ticked once: the release elsewhere did nothing).
  mouse(0, column, row, 'M');
  mouse(0, column, row, 'm');
  ASSERT_TRUE(term_->WaitFor("[x] Overwrite", &screen_)) << screen_;
  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(1);
}

// The folder field selects as a user expects: Shift+Left shows the selection inverse and
// typing replaces it; a double click (two presses in one cell) selects the whole folder.
TEST_F(TtyEndToEnd, FolderFieldSelectsByShiftKeysAndDoubleClick) {
  MakeSfx("alpha.txt");
  Run();
  term_->Keys({"End", "S-Left", "S-Left", "S-Left"});
  ASSERT_TRUE(term_->WaitUntil([&](const std::string&) {
    return term_->ScreenWithAttributes().find("\x1b[7mout") != std::string::npos;
  }, &screen_)) << term_->ScreenWithAttributes();
  term_->Type("new");
  std::string typed = out_.substr(0, out_.size() - 3) + "new";
  ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) {
    return s.find(typed.substr(typed.size() - 20)) != std::string::npos;
  }, &screen_)) << screen_;
  // The field's row and the column of the folder's last character on it.
  std::istringstream rows(screen_);
  std::string line;
  int row = 0, column = -1;
  for (; std::getline(rows, line); ++row)
    if (size_t at = line.find("new "); at != std::string::npos) {
      column = Cells(line.substr(0, at)) + 1;  // in cells: a frame of line drawing is before it
      break;
    }
  ASSERT_GE(column, 0) << screen_;
  for (char final : {'M', 'm', 'M', 'm'})
    term_->Type("\x1b[<0;" + std::to_string(column + 1) + ";" + std::to_string(row + 1) + final);
  term_->Type("X");
  ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) {
    return s.find("new") == std::string::npos && s.find("[X ") != std::string::npos;
  }, &screen_)) << screen_;
  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(1);
}

// A terminal that cannot place the cursor gets no dialog: the batch front end answers.
TEST_F(TtyEndToEnd, DumbTerminalFallsBackToBatch) {
  MakeSfx("alpha.txt beta.txt");
  Run(80, 24, "EXIT-CODE=", "FERROX_UI=tty TERM=dumb");
  EXPECT_NE(screen_.find("Ferrox Self-Extractor: 2 file(s) unzipped successfully"),
            std::string::npos)
      << screen_;
  EXPECT_EQ(ReadFile(out_ + "/beta.txt"), "beta\n");
  ExpectEndedAndTerminalRestored(0);
}

// A way out that is no choice in a dialog still hands the terminal back: Ctrl-C while the
// program waits for the user, and the signals of a closed terminal or a kill. The program
// then ends by the signal, as a terminal program does.
TEST_F(TtyEndToEnd, EndingBySignalRestoresTheTerminal) {
  MakeSfx("alpha.txt");
  struct { const char* name; int signal; } ways[] = {
      {"Ctrl-C", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    Run();
    if (way.signal == SIGINT) {
      term_->Keys({"C-c"});
    } else {
      int pid = std::atoi(ReadFile(dir_.file("stub.pid")).c_str());
      ASSERT_GT(pid, 1);
      ASSERT_EQ(kill(pid, way.signal), 0);
    }
    ExpectEndedAndTerminalRestored(128 + way.signal);
    term_.reset();
  }
}

// Without a TEMP the run makes a folder of its own; Ctrl-C ends the run, and the folder,
// empty, goes with it.
TEST_F(TtyEndToEnd, EmptyPrivateTempGoesWhenCtrlCEndsTheRun) {
  // No folder of the author's: the dialog offers TEMP.
  std::string command = "cd " + ShellQuote(dir_.path()) + " && " + kMksfx +
                        " -o setup.sfx alpha.txt >/dev/null 2>&1 && echo made";
  ASSERT_NE(CaptureOutput(command).find("made"), std::string::npos) << command;
  fs::create_directories(dir_.file("tmp"));
  Run(80, 24, "Unzip To Folder:", "env -u TEMP TMPDIR=" + ShellQuote(dir_.file("tmp")) + " FERROX_UI=tty");
  size_t made = 0;
  for (const auto& entry : fs::directory_iterator(dir_.file("tmp"))) {
    EXPECT_EQ(entry.path().filename().string().rfind("ferrox-", 0), 0u) << entry.path();
    ++made;
  }
  EXPECT_EQ(made, 1u) << "the run's own TEMP while the dialog is up";
  term_->Keys({"C-c"});
  ExpectEndedAndTerminalRestored(128 + SIGINT);
  EXPECT_TRUE(fs::is_empty(dir_.file("tmp")));
}

// The command after the pass gets the terminal as the shell left it: the dialog's screen
// is gone before it starts, so its first output shows, it reads its own input with echo,
// and the stub waits for it and ends with its status.
TEST_F(TtyEndToEnd, CommandGetsTheTerminalAndItsStatusIsPassedOn) {
  MakeSfx("alpha.txt", "--auto --run 'sh -c \"echo first-line-$((6*7)); printf name?; "
                       "read n; echo hello-$n; exit 4\"'");
  Run(80, 24, "name?");
  EXPECT_NE(screen_.find("first-line-42"), std::string::npos) << screen_;
  EXPECT_EQ(screen_.find("Unzip To Folder:"), std::string::npos) << screen_;
  term_->Type("bob\n");
  ASSERT_TRUE(term_->WaitFor("hello-bob", &screen_)) << screen_;
  EXPECT_NE(screen_.find("name?bob"), std::string::npos) << "typed text is echoed\n" << screen_;
  EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "alpha\n");
  ExpectEndedAndTerminalRestored(4);
}

// The setup file's own switches in the terminal: the report stays on the screen after the
// program, in the shell's terminal given back as it was; an unattended file unzips nothing.
TEST_F(TtyEndToEnd, SwitchesReportOnTheTerminal) {
  MakeSfx("alpha.txt beta.txt", "--auto --run 'sh -c \"echo command-ran\"'");
  struct Case {
    const char* arguments;
    const char* shown;
    int status;
  };
  for (const Case& c : {Case{"--help", "Then runs: sh -c \"echo command-ran\"", 0},
                        Case{"/LIST", "2 file(s), 11 bytes", 0}, Case{"--test", "2 file(s) OK", 0},
                        Case{"--frobnicate", "unknown switch --frobnicate", 2}}) {
    Run(80, 24, "EXIT-CODE=", "FERROX_UI=tty", c.arguments);
    EXPECT_NE(screen_.find(c.shown), std::string::npos) << c.arguments << "\n" << screen_;
    EXPECT_EQ(screen_.find("\ncommand-ran"), std::string::npos) << screen_;
    ExpectEndedAndTerminalRestored(c.status);
    EXPECT_FALSE(fs::exists(out_)) << c.arguments << " unzipped";
  }
}

// A command that cannot start: the box gives the message and, on the line after it, the
// system's reason.
TEST_F(TtyEndToEnd, CommandThatCannotStartSaysWhy) {
  MakeSfx("alpha.txt", "--auto --no-run-check --run ./missing.sh");
  Run(80, 24, "No such file or directory");
  EXPECT_TRUE(WordsInOrder(screen_, "Error 2 running command ./missing.sh")) << screen_;
  term_->Keys({"Enter"});
  ExpectEndedAndTerminalRestored(1);
}

// With no dialog on the screen (batch) but a terminal at standard input, the password is
// asked for with a prompt and read without echo; the echo comes back afterwards, also
// when Ctrl-C ends the program at the prompt.
TEST_F(TtyEndToEnd, BatchPasswordPromptDoesNotEcho) {
  MakeSfx("alpha.txt beta.txt", "--password s3cr3t");
  const std::string prompt =
      "Ferrox Self-Extractor - Password: This self-extracting Zip file is password "
      "protected.  Please type the password:";  // a blank follows, which tmux does not show
  // Core files allowed to begin with (the soft limit up to the hard one), so that the
  // stub is seen to lower it.
  Run(160, 24, "Please type the password:", "ulimit -c $(ulimit -H -c); FERROX_UI=batch");
  EXPECT_NE(screen_.find(prompt), std::string::npos) << screen_;
  // From the moment a password may come in, the stub would leave no core file.
  int pid = std::atoi(ReadFile(dir_.file("stub.pid")).c_str());
  std::string limits = ReadFile("/proc/" + std::to_string(pid) + "/limits");
  std::istringstream lines(limits);
  std::string line;
  while (std::getline(lines, line) && line.rfind("Max core file size", 0) != 0) {
  }
  EXPECT_EQ(line.substr(0, 27), "Max core file size        0") << limits;
  term_->Type("s3cr3t");
  term_->Keys({"Enter"});
  ASSERT_TRUE(term_->WaitFor("2 file(s) unzipped successfully", &screen_)) << screen_;
  EXPECT_EQ(screen_.find("s3cr3t"), std::string::npos) << screen_;
  EXPECT_EQ(ReadFile(out_ + "/beta.txt"), "beta\n");
  ExpectEndedAndTerminalRestored(0);
  term_.reset();

  Run(160, 24, "Please type the password:", "FERROX_UI=batch");
  term_->Type("half");
  term_->Keys({"C-c"});
  ExpectEndedAndTerminalRestored(128 + SIGINT);
  EXPECT_EQ(screen_.find("half"), std::string::npos) << screen_;
}

// mksfx asks for the password of --password-file - on a terminal without echoing it.
TEST_F(TtyEndToEnd, MksfxPasswordPromptDoesNotEcho) {
  term_ = std::make_unique<TmuxSession>(120, 24, dir_.path());
  ASSERT_TRUE(term_->started());
  ASSERT_TRUE(term_->WaitFor("$", &screen_, 10)) << screen_;
  term_->Type(kMksfx + " -o typed.sfx --password-file - alpha.txt; echo made=$?\n");
  ASSERT_TRUE(term_->WaitFor("Password:", &screen_)) << screen_;
  term_->Type("hidden\n");
  ASSERT_TRUE(term_->WaitFor("made=0", &screen_)) << screen_;
  EXPECT_EQ(screen_.find("hidden"), std::string::npos) << screen_;
  // bsdtar reads the AES entries, behind a stub of any size (a sanitizer build's is large).
  EXPECT_NE(CaptureOutput("cd " + ShellQuote(dir_.path()) +
                          " && bsdtar -x -O --passphrase hidden -f typed.sfx > /dev/null && echo opened")
                .find("opened"),
            std::string::npos);
  term_->Type("echo usable-$((6*7))\n");
  ASSERT_TRUE(term_->WaitFor("usable-42", &screen_, 10)) << screen_;
  EXPECT_NE(screen_.find("$ echo usable-$((6*7))"), std::string::npos) << "the echo is back\n"
                                                                       << screen_;
}

// Ctrl-Z at mksfx's password prompt hands the shell a terminal that echoes (the shell
// here, dash, keeps no settings of its own); fg hides the typing again. The terminal
// drops the half-typed line at Ctrl-Z, as it does for every program: the password is
// what is typed after fg.
TEST_F(TtyEndToEnd, MksfxPasswordPromptGivesTheEchoBackWhileStopped) {
  term_ = std::make_unique<TmuxSession>(120, 24, dir_.path());
  ASSERT_TRUE(term_->started());
  ASSERT_TRUE(term_->WaitFor("$", &screen_, 10)) << screen_;
  // Whether the pane's terminal echoes, read from outside; waited for before typing.
  std::string pane = term_->PaneTerminal();
  auto echoes = [&](bool on) {
    return term_->WaitUntil([&](const std::string&) {
      int fd = open(pane.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
      termios mode{};
      bool got = fd >= 0 && tcgetattr(fd, &mode) == 0;
      if (fd >= 0) close(fd);
      return got && ((mode.c_lflag & ECHO) != 0) == on;
    }, &screen_);
  };
  term_->Type(kMksfx + " -o typed.sfx --password-file - alpha.txt\n");
  ASSERT_TRUE(term_->WaitFor("Password:", &screen_)) << screen_;
  ASSERT_TRUE(echoes(false)) << pane;
  term_->Type("half");
  term_->Keys({"C-z"});
  ASSERT_TRUE(term_->WaitFor("Stopped", &screen_)) << screen_;
  term_->Type("stty -a | tr ' ' '\\n' | grep -x -e echo -e -echo | sed s/^/mode:/\n");
  // The answer at the start of a line: the command itself, echoed, holds "mode:" too.
  ASSERT_TRUE(term_->WaitFor("\nmode:", &screen_)) << screen_;
  EXPECT_NE(screen_.find("\nmode:echo\n"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find("$ stty -a"), std::string::npos) << "the shell's line is echoed\n"
                                                          << screen_;
  term_->Type("fg\n");
  ASSERT_TRUE(term_->WaitFor("$ fg\n", &screen_)) << screen_;
  ASSERT_TRUE(echoes(false)) << "continued with the echo on";
  term_->Type("whole\n");
  term_->Type("echo made=$?\n");
  ASSERT_TRUE(term_->WaitFor("made=0", &screen_)) << screen_;
  EXPECT_EQ(screen_.find("half"), std::string::npos) << screen_;
  EXPECT_EQ(screen_.find("whole"), std::string::npos) << "typed after fg with the echo on\n"
                                                      << screen_;
  // The entries are AES ones; bsdtar reads them behind a stub of any size.
  EXPECT_NE(CaptureOutput("cd " + ShellQuote(dir_.path()) +
                          " && bsdtar -x -O --passphrase whole -f typed.sfx > /dev/null && echo opened")
                .find("opened"),
            std::string::npos);
}

// A terminal narrower than the dialog shows the part around the focus and marks the
// edges where the dialog goes on; the view follows the focus, and a larger terminal
// shows the whole dialog again.
// A resize places every window in the middle of the new terminal again, the box on top
// and the main dialog behind it alike: each caption row ("<corner> Title ---[X]<corner>")
// is centred, the box's in double lines (it takes the keys), the dialog's in single ones.
TEST_F(TtyEndToEnd, ResizeCentresTheDialogAndTheOpenBoxAgain) {
  MakeSfx("alpha.txt");
  Run(80, 24);
  term_->Keys({"M-a"});
  ASSERT_TRUE(term_->WaitFor("This self-extracting", &screen_)) << screen_;
  // The caption rows on the screen: where each starts and how wide it is.
  auto captions = [](const std::string& s) {
    std::vector<std::pair<int, int>> found;
    CellRows grid = CellsOf(s);
    for (const FrameGlyphs* glyphs : {&kDouble, &kSingle})
      for (const Frame& frame : Captions(grid, *glyphs))
        found.emplace_back(frame.left, frame.right + 1);
    return found;
  };
  auto centredIn = [&](const std::string& s, int columns) {
    auto found = captions(s);
    if (found.size() != 2) return false;
    for (auto [left, right] : found)
      if (left != (columns - (right - left)) / 2) return false;
    return true;
  };
  ASSERT_TRUE(centredIn(screen_, 80)) << screen_;
  term_->Resize(120, 40);
  EXPECT_TRUE(term_->WaitUntil([&](const std::string& s) { return centredIn(s, 120); }, &screen_))
      << screen_;
  term_->Resize(70, 20);
  EXPECT_TRUE(term_->WaitUntil([&](const std::string& s) { return centredIn(s, 70); }, &screen_))
      << screen_;
  term_->Keys({"Enter"});
  ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) {
    return s.find("This self-extracting") == std::string::npos && captions(s).size() == 1;
  }, &screen_)) << screen_;
  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(1);
}

TEST_F(TtyEndToEnd, NarrowTerminalScrollsToTheFocusAndRedrawsWhenResized) {
  MakeSfx("alpha.txt");
  Run(40, 24);
  auto lastColumnMarks = [](const std::string& s, char mark) {
    std::istringstream rows(s);
    std::string line;
    int marks = 0;
    while (std::getline(rows, line)) marks += Cells(line) == 40 && line.back() == mark;
    return marks;
  };
  EXPECT_GT(lastColumnMarks(screen_, '>'), 0) << screen_;
  EXPECT_EQ(screen_.find("Help"), std::string::npos) << screen_;
  // Tab from the folder field over the check box to the Unzip button on the right.
  term_->Keys({"Tab", "Tab"});
  ASSERT_TRUE(term_->WaitFor("Unzip   >", &screen_)) << screen_;
  EXPECT_NE(screen_.find("\n<"), std::string::npos) << "the left edge is marked\n" << screen_;

  term_->Resize(100, 30);
  ASSERT_TRUE(term_->WaitUntil(
      [&](const std::string& s) {
        return s.find("Unzip To Folder:") != std::string::npos &&
               s.find("Help") != std::string::npos;
      },
      &screen_))
      << screen_;
  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(1);
}

// Wide characters (kanji, kana, emoji) in the intro, the folder and an entry's name: every
// row of a box keeps its frame where the frame's corners are, nothing is dropped, the
// folder field's caret moves two cells over each wide character, and a box that closes
// leaves no cell of itself behind.
TEST_F(TtyEndToEnd, WideCharactersKeepTheirCellsInBoxesFieldsAndQuestions) {
  const std::string intro = "\u65e5\u672c\u8a9e\uff1a\u30d5\u30a1\u30a4\u30eb\u3092\u5c55\u958b"
                            "\u3057\u307e\u3059\u3002 Emoji: \U0001F389\U0001F680\U0001F4E6.";
  const std::string name = "\u30d5\u30a1\u30a4\u30eb\u540d\U0001F389.txt";
  const std::string folder = "\u51fa\u529b\U0001F4C1";
  out_ = dir_.file(folder);
  WriteFile(dir_.file(name), "wide\n");
  ASSERT_EQ(RunCommand("mkdir -p " + ShellQuote(out_)), 0);
  WriteFile(out_ + "/" + name, "kept\n");
  MakeSfx(ShellQuote(name), "--intro " + ShellQuote(intro));
  Run(80, 24, "Emoji:");
  ASSERT_TRUE(term_->WaitFor(intro, &screen_)) << "the whole intro on one row\n" << screen_;

  // Each row of a box from its top corner to its bottom one has the frame at the same
  // cells: the frame in front (double lines) around the mark.
  auto expectFramed = [&](const std::string& mark) {
    std::vector<std::string> rows = Rows(screen_);
    int markRow = -1;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].find(mark) != std::string::npos) markRow = static_cast<int>(i);
    ASSERT_GE(markRow, 0) << mark << "\n" << screen_;
    int markColumn = CellColumn(rows[markRow], mark);
    CellRows grid = CellsOf(screen_);
    std::vector<Frame> frames = Captions(grid, kDouble);
    ASSERT_EQ(frames.size(), 1u) << screen_;
    const Frame& frame = frames.front();
    EXPECT_TRUE(frame.top < markRow && markRow < frame.bottom && frame.left < markColumn &&
                markColumn + Cells(mark) <= frame.right)
        << mark << "\n" << screen_;
    EXPECT_EQ(FrameFault(grid, frame, kDouble), "") << screen_;
  };
  expectFramed(intro);

  term_->Keys({"Enter"});
  ASSERT_TRUE(term_->WaitFor("Unzip To Folder:", &screen_)) << screen_;
  const std::string dialog = screen_;
  expectFramed("Unzip To Folder:");
  // The field shows the folder's end and its closing edge right of it; End puts the caret
  // after the folder, each Left two cells back over a wide character.
  std::vector<std::string> rows = Rows(screen_);
  int fieldRow = -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(folder + " ") != std::string::npos) fieldRow = static_cast<int>(i);
  ASSERT_GE(fieldRow, 0) << screen_;
  int folderEnd = CellColumn(rows[fieldRow], folder) + Cells(folder);
  int column, row;
  term_->Keys({"End"});
  ASSERT_TRUE(term_->WaitUntil([&](const std::string&) {
    term_->Cursor(&column, &row);
    return column == folderEnd && row == fieldRow;
  }, &screen_)) << column << "," << row << " for " << folderEnd << "," << fieldRow;
  term_->Keys({"Left", "Left"});  // back over the folder sign and the second kanji
  ASSERT_TRUE(term_->WaitUntil([&](const std::string&) {
    term_->Cursor(&column, &row);
    return column == folderEnd - 4;
  }, &screen_)) << column << " for " << folderEnd - 4;

  // The question names the file; the main dialog is as it was once the box has gone.
  term_->Keys({"Tab", "Tab", "Enter"});
  ASSERT_TRUE(term_->WaitFor("Overwrite file?", &screen_)) << screen_;
  EXPECT_NE(screen_.find(name), std::string::npos) << screen_;
  expectFramed("Overwrite file?");
  term_->Type("n");
  ASSERT_TRUE(term_->WaitFor("unzipped successfully", &screen_)) << screen_;
  term_->Keys({"Enter"});
  ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) {
    return Count(s, "unzipped successfully") == 1;
  }, &screen_)) << screen_;
  // The default button's edges ("<>") moved from Unzip to Close, which counts as the same.
  auto plain = [](std::string text) {
    for (char& c : text) c = c == '<' ? '[' : c == '>' ? ']' : c;
    return Rows(text);
  };
  std::vector<std::string> was = plain(dialog), now = plain(screen_);
  ASSERT_EQ(was.size(), now.size());
  for (size_t i = 0; i < was.size(); ++i) {
    if (now[i].find("unzipped successfully") != std::string::npos) continue;  // the status line
    if (static_cast<int>(i) == fieldRow) continue;  // the field, which lost the focus
    EXPECT_EQ(now[i], was[i]) << "row " << i;
  }
  EXPECT_EQ(ReadFile(out_ + "/" + name), "kept\n");
  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(0);
}

// Frames follow the locale: line drawing where it says UTF-8 (LC_ALL before LC_CTYPE
// before LANG), ASCII otherwise. The window that takes the keys has double lines, the
// dialog that a box covers single ones, faint; every character in its cell: the main
// dialog's frame at columns 10 to 69, rows 4 to 19 of the 80 x 24 terminal.
TEST_F(TtyEndToEnd, FramesAreLineDrawingWhereTheLocaleSaysUtf8) {
  MakeSfx("alpha.txt");
  struct Case {
    const char* locale;
    const FrameGlyphs* active;
    const FrameGlyphs* covered;
  };
  for (const Case& c : {Case{"LANG=C.UTF-8", &kDouble, &kSingle}, Case{"LANG=C", &kAscii, &kAscii},
                        Case{"LANG=C.UTF-8 LC_ALL=C", &kAscii, &kAscii},
                        Case{"LANG=C LC_CTYPE=en_US.utf8", &kDouble, &kSingle},
                        Case{"LANG=C.UTF-8 LC_ALL=POSIX", &kAscii, &kAscii}}) {
    SCOPED_TRACE(c.locale);
    Run(80, 24, "Unzip To Folder:", std::string(c.locale) + " FERROX_UI=tty");
    CellRows grid = CellsOf(screen_);
    std::vector<Frame> frames = Captions(grid, *c.active);
    ASSERT_EQ(frames.size(), 1u) << screen_;
    EXPECT_EQ(frames[0].left, 10);
    EXPECT_EQ(frames[0].top, 4);
    EXPECT_EQ(frames[0].right, 69);
    EXPECT_EQ(frames[0].bottom, 19) << screen_;
    EXPECT_EQ(FrameFault(grid, frames[0], *c.active), "") << screen_;

    term_->Keys({"M-a"});
    ASSERT_TRUE(term_->WaitFor("This self-extracting", &screen_)) << screen_;
    grid = CellsOf(screen_);
    // The box in front, whole; the dialog's caption row behind it, faint.
    std::vector<Frame> box = Captions(grid, *c.active);
    if (c.active == c.covered) {  // ASCII: the box is the one whose frame is whole
      std::erase_if(box, [&](const Frame& f) { return !FrameFault(grid, f, *c.active).empty(); });
    }
    ASSERT_EQ(box.size(), 1u) << screen_;
    EXPECT_EQ(FrameFault(grid, box[0], *c.active), "") << screen_;
    EXPECT_TRUE(WordsInOrder(Inside(grid, box[0])[1], "This self-extracting Zip file")) << screen_;
    std::string attributes = term_->ScreenWithAttributes();
    EXPECT_NE(attributes.find("\x1b[2m" + c.covered->topLeft +
                              " Ferrox Self-Extractor [setup.sfx] " + c.covered->across),
              std::string::npos)
        << attributes;
    EXPECT_EQ(At(grid, 10, 19), c.covered->bottomLeft) << screen_;
    EXPECT_EQ(At(grid, 69, 19), c.covered->bottomRight) << screen_;
    term_->Keys({"Enter"});
    term_->Keys({"Escape"});
    ExpectEndedAndTerminalRestored(1);
    term_.reset();
  }
}

// Every box has one blank row above its row of buttons and one below it, down to its
// bottom edge, and a blank row above its text: About, Help, the question about an
// existing file, the report; the password dialog's buttons likewise.
TEST_F(TtyEndToEnd, BoxesHaveOneBlankRowAboveAndBelowTheirButtons) {
  MakeSfx("alpha.txt", "--password s3cr3t");
  ASSERT_EQ(RunCommand("mkdir -p " + ShellQuote(out_)), 0);
  WriteFile(out_ + "/alpha.txt", "old\n");
  Run();
  struct Step {
    const char* name;
    std::vector<std::string> keys;  // what opens it
    std::string typed;
    std::string shown;    // on the screen once it is open
    std::string buttons;  // words of its button row
    bool textMargin;      // a message box: a blank row above its text
  };
  const std::vector<Step> steps = {
      {"About", {"M-a"}, "", "This self-extracting", "OK", true},
      {"Help", {"Enter", "M-h"}, "", "standard zip utility", "OK", true},
      {"password", {"Enter", "Enter"}, "", "Please type the password:", "OK Cancel", false},
      {"question", {}, "s3cr3t\n", "Overwrite file?", "Yes No Cancel", true},
      {"report", {}, "y", "1 file(s) unzipped successfully", "OK", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (const std::string& key : step.keys) term_->Keys({key});
    if (!step.typed.empty()) term_->Type(step.typed);
    // Open, in front, and its frame whole.
    std::vector<Frame> frames;
    CellRows grid;
    ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) {
      grid = CellsOf(s);
      frames = Captions(grid, kDouble);
      return s.find(step.shown) != std::string::npos && frames.size() == 1 &&
             FrameFault(grid, frames[0], kDouble).empty() &&
             WordsInOrder(s, step.buttons);
    }, &screen_)) << screen_;
    std::vector<std::string> inside = Inside(grid, frames[0]);
    ASSERT_GE(inside.size(), 4u) << screen_;
    size_t last = inside.size() - 1;
    EXPECT_TRUE(Blank(inside[last])) << "below the buttons\n" << screen_;
    EXPECT_TRUE(WordsInOrder(inside[last - 1], step.buttons)) << screen_;
    EXPECT_TRUE(Blank(inside[last - 2])) << "above the buttons\n" << screen_;
    if (step.textMargin) {
      EXPECT_TRUE(Blank(inside[0])) << "above the text\n" << screen_;
    }
  }
  term_->Keys({"Enter"});
  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(0);
  EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "alpha\n");
}

// A box open while the terminal shrinks is laid out again for it: its text wraps to the
// narrower screen inside its frame, every word of it shown, the frame whole on the screen
// (its margins give way where the rows are few). Back at the first size the screen is as
// it was.
TEST_F(TtyEndToEnd, ShrinkingTheTerminalWrapsTheOpenBoxAgain) {
  MakeSfx("alpha.txt");
  Run(80, 24);
  const std::string about =
      "This self-extracting Zip file was created by Ferrox Self-Extractor This software is "
      "protected by copyright law. It may be copied and passed on only as its licence allows; "
      "any other use may be unlawful.";
  term_->Keys({"M-a"});
  ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) { return WordsInOrder(s, about); },
                               &screen_)) << screen_;
  const std::string first = screen_;
  for (auto [columns, rows] : {std::pair{44, 14}, std::pair{40, 12}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    term_->Resize(columns, rows);
    std::string fault = "never drawn";
    ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) {
      CellRows grid = CellsOf(s);
      if (static_cast<int>(grid.size()) != rows) return false;
      std::vector<Frame> frames = Captions(grid, kDouble);
      if (frames.size() != 1) return false;
      const Frame& box = frames[0];
      fault = FrameFault(grid, box, kDouble);
      if (!fault.empty()) return false;
      std::string text;
      for (const std::string& row : Inside(grid, box)) text += row + "\n";
      // Inside the screen, and the whole text inside the frame, the button under it.
      return box.left >= 0 && box.right < columns && box.bottom < rows &&
             WordsInOrder(text, about + " OK");
    }, &screen_)) << fault << "\n" << screen_;
  }
  term_->Resize(80, 24);
  ASSERT_TRUE(term_->WaitUntil([&](const std::string& s) { return s == first; }, &screen_))
      << screen_ << "\nbefore:\n" << first;
  term_->Keys({"Enter"});
  term_->Keys({"Escape"});
  ExpectEndedAndTerminalRestored(1);
}

// An archive big enough that the pass lasts a while: a short entry, then 2 GiB of zeros.
class TtyLongPass : public TtyEndToEnd {
 protected:
  static void SetUpTestSuite() {
    archiveDir_ = new TempDir();
    MakeLongPassArchive(*archiveDir_);
  }
  static void TearDownTestSuite() {
    delete archiveDir_;
    archiveDir_ = nullptr;
  }
  // The pass writes up to a gigabyte before the abort question is answered: into memory
  // where the machine has a tmpfs, so that a small disk does not fail the test.
  void SetUp() override {
    TtyEndToEnd::SetUp();
    scratch_ = MakeMemoryScratchFolder("ferrox-tty");
    if (!scratch_.empty()) out_ = scratch_ + "/out";
  }
  void TearDown() override {
    if (!scratch_.empty()) RunCommand("rm -rf " + ShellQuote(scratch_));
  }
  static TempDir* archiveDir_;
  std::string scratch_;
};
TempDir* TtyLongPass::archiveDir_ = nullptr;

TEST_F(TtyLongPass, MeterShowsAndAKeyOrCtrlCAsksToAbort) {
  for (const char* key : {"Space", "C-c"}) {
    SCOPED_TRACE(key);
    RunCommand("rm -rf " + ShellQuote(out_));
    MakeSfx(ShellQuote(archiveDir_->file("big.zip")));
    Run();
    std::optional<PassThrottle> throttle;
    throttle.emplace(std::atoi(ReadFile(dir_.file("stub.pid")).c_str()));
    term_->Keys({"Enter"});
    // The meter: its text between the edges of its bar; the caption marks the busy pass.
    ASSERT_TRUE(term_->WaitUntil(
        [](const std::string& s) {
          // Whichever large entry the pass has reached when the screen is read: a fast
          // machine may be done with the first before the meter shows.
          size_t text = s.find("Unzipping big");
          if (text == std::string::npos) return false;
          size_t lineStart = s.rfind('\n', text) + 1;
          size_t lineEnd = s.find('\n', text);
          std::string line = s.substr(lineStart, lineEnd - lineStart);
          // The meter's frame: its two sides in single lines.
          size_t open = line.find("\u2502");
          return open != std::string::npos && open < text - lineStart &&
                 line.find("\u2502", text - lineStart) != std::string::npos;
        },
        &screen_))
        << screen_;
    EXPECT_NE(screen_.find("(busy)"), std::string::npos) << screen_;
    term_->Keys({key});
    ASSERT_TRUE(term_->WaitFor("Abort unzip operation?", &screen_)) << screen_;
    throttle.reset();
    term_->Type("y");
    ExpectEndedAndTerminalRestored(1);
    EXPECT_EQ(ReadFile(out_ + "/small.txt"), "small\n");
    term_.reset();
  }
}

}  // namespace
