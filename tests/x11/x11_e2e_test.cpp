// The combined file on an X display: mksfx makes it, it runs with the X front end on a
// private Xvfb (with a classic window manager where icewm is installed), and the test
// finds its windows, types and clicks with xdotool, and photographs what the user sees.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/long_pass.h"
#include "support/sfx_file.h"
#include "support/temp_dir.h"
#include "x11/x_display.h"

namespace {

const std::string kMainTitle = "^Ferrox Self-Extractor \\[setup\\.sfx\\]$";
const std::string kBoxTitle = "^Ferrox Self-Extractor$";
const std::string kPasswordTitle = "^Ferrox Self-Extractor - Password$";
// The main dialog's template size in dialog units; the window is its client area.
constexpr int kMainWidthUnits = 230, kMainHeightUnits = 114;
// A rectangle of the main dialog in dialog units.
struct UnitRect {
  int left, top, right, bottom;
};

class X11EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<XDisplay>();
    ASSERT_TRUE(display_->started()) << "Xvfb did not start";
    out_ = dir_.file("out");
    WriteFile(dir_.file("alpha.txt"), "alpha\n");
    WriteFile(dir_.file("beta.txt"), "beta\n");
  }

  void TearDown() override {
    // A program still running after a failed check is ended (by its own process id).
    if (pid_ > 0 && ExitCode(0) < -1) kill(pid_, SIGKILL);
  }

  void MakeSfx(const std::string& inputs, const std::string& options = "") {
    CommandResult made = RunCapture("cd " + ShellQuote(dir_.path()) + " && " +
                                    ShellQuote(MksfxPath()) + " -o setup.sfx --folder " +
                                    ShellQuote(out_) + " " + options + " " + inputs);
    ASSERT_EQ(made.status, 0) << made.output;
  }

  // Starts the combined file on the display, with no terminal and no input.
  void Start(const std::string& environment = "", const std::string& arguments = "",
             const std::string& program = "setup.sfx") {
    WriteFile(dir_.file("run.sh"), "echo $$ > stub.pid\nexec env DISPLAY=" + display_->name() +
                                       " " + environment + " ./" + program + " " + arguments +
                                       "\n");
    RunCommand("cd " + ShellQuote(dir_.path()) +
               " && (sh run.sh </dev/null >stub.out 2>&1; echo $? > exit.code) >/dev/null 2>&1 &");
    WaitUntil([&] { return (pid_ = std::atoi(ReadFile(dir_.file("stub.pid")).c_str())) > 0; });
    ASSERT_GT(pid_, 0);
  }

  // The main dialog, once it is shown and has the keyboard focus.
  std::string MainDialog() {
    std::string main = display_->WaitForWindow(pid_, kMainTitle);
    EXPECT_FALSE(main.empty()) << Output();
    if (!main.empty()) {
      EXPECT_TRUE(display_->WaitForFocus(main));
    }
    return main;
  }

  // The program's exit code once it has ended; -2 when it has not ended within seconds.
  int ExitCode(int seconds = 20) {
    std::string code;
    if (!WaitUntil([&] { return !(code = ReadFile(dir_.file("exit.code"))).empty() && code.back() == '\n'; },
                   seconds))
      return -2;
    return std::atoi(code.c_str());
  }

  std::string Output() { return ReadFile(dir_.file("stub.out")); }
  // Done with this run: the next Start makes a new one.
  void Forget() {
    std::filesystem::remove(dir_.file("exit.code"));
    std::filesystem::remove(dir_.file("stub.pid"));
    pid_ = 0;
  }
  std::string Shot(const std::string& name) { return ScreenshotFolder() + "/" + name + ".png"; }

  // Types text (characters of one glyph each, as in a password field) into window and
  // waits until all of them are drawn: each covers as many of the field's white pixels as
  // the first one did.
  bool TypeAndWaitDrawn(const std::string& window, const std::string& text) {
    auto white = [&] { return display_->CountPixels(window, "#FFFFFF"); };
    int before = white();
    int one = 0;
    display_->Type(text.substr(0, 1));
    if (!WaitUntil([&] { return (one = before - white()) != 0; })) return false;
    display_->Type(text.substr(1));
    int all = before - one * static_cast<int>(text.size());
    return WaitUntil([&] { return white() == all; });
  }

  // The pixels of window itself (no frame) as a PNG file, once it has the focus and is
  // drawn: two pictures in a row alike, with some text on them.
  bool Photograph(const std::string& window, const std::string& png) {
    if (!display_->WaitForFocus(window)) return false;
    std::string before;
    return WaitUntil([&] {
      int status = -1;
      display_->Run("xwd -id " + window + " -silent | convert xwd:- " + ShellQuote(png), &status);
      std::string now = status == 0 ? ReadFile(png) : "";
      bool same = !now.empty() && now == before && display_->CountPixels(window, "#000000") > 0;
      before = now;
      return same;
    });
  }
  // How many pixels two pictures of one size differ in; -1 for pictures not comparable.
  int DifferingPixels(const std::string& first, const std::string& second) {
    int status = -1;
    std::string out = display_->Run("compare -metric AE " + ShellQuote(first) + " " +
                                        ShellQuote(second) + " null:",
                                    &status);
    return status == 0 || status == 1 ? static_cast<int>(std::atof(out.c_str())) : -1;
  }
  // How many pixels of the picture have a colour (saturation over a half), not a grey.
  int ColouredPixels(const std::string& png) {
    return std::atoi(display_
                         ->Run("convert " + ShellQuote(png) +
                               " -colorspace HSL -channel G -separate +channel -threshold 50% "
                               "-format '%[fx:round(mean*w*h)]' info:")
                         .c_str());
  }

  // Clicks the main dialog at a point given in dialog units.
  void ClickUnits(const std::string& main, int x, int y) {
    XDisplay::Geometry g = display_->GeometryOf(main);
    display_->Click(main, x * g.width / kMainWidthUnits, y * g.height / kMainHeightUnits);
  }

  // A point of the main dialog given in dialog units, in its pixels.
  void UnitsToPixels(const std::string& main, int* x, int* y) {
    XDisplay::Geometry g = display_->GeometryOf(main);
    *x = *x * g.width / kMainWidthUnits;
    *y = *y * g.height / kMainHeightUnits;
  }

  // Waits until the count of pixels of colour in the main dialog's rectangle of dialog
  // units (x, y, width, height) satisfies pred.
  template <typename Pred>
  bool WaitForPixels(const std::string& main, const std::string& colour, const UnitRect& units,
                     Pred pred, int* count) {
    int left = units.left, top = units.top, right = units.right, bottom = units.bottom;
    UnitsToPixels(main, &left, &top);
    UnitsToPixels(main, &right, &bottom);
    return WaitUntil([&] {
      *count = display_->CountPixels(main, colour, left, top, right - left, bottom - top);
      return pred(*count);
    });
  }

  TempDir dir_;
  std::string out_;
  std::unique_ptr<XDisplay> display_;
  int pid_ = 0;
};

TEST_F(X11EndToEnd, MainDialogUnzipsReportsInABoxAndEnds) {
  MakeSfx("alpha.txt beta.txt");
  Start();
  std::string main = MainDialog();
  ASSERT_FALSE(main.empty());
  EXPECT_EQ(display_->Title(main), "Ferrox Self-Extractor [setup.sfx]");
  EXPECT_TRUE(display_->Screenshot(main, Shot("main-dialog")));
  // Of one size: the window manager is told it as the least and the most.
  XDisplay::Geometry g = display_->GeometryOf(main);
  std::string size = std::to_string(g.width) + " by " + std::to_string(g.height);
  std::string hints = display_->Run("xprop -id " + main + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("minimum size: " + size), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: " + size), std::string::npos) << hints;

  display_->Keys("Return");
  std::string box = display_->WaitForWindow(pid_, kBoxTitle);
  ASSERT_FALSE(box.empty()) << "no report box";
  EXPECT_NE(box, main);
  EXPECT_TRUE(display_->WaitForFocus(box));
  EXPECT_TRUE(display_->Screenshot(box, Shot("report-box")));
  EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "alpha\n");
  EXPECT_EQ(ReadFile(out_ + "/beta.txt"), "beta\n");

  display_->Keys("Return");
  EXPECT_TRUE(display_->WaitForNoWindow(pid_, kBoxTitle));
  EXPECT_EQ(display_->Windows(pid_, kMainTitle).size(), 1u) << "the dialog stays open";
  EXPECT_TRUE(display_->WaitForFocus(main));
  display_->Keys("Escape");
  EXPECT_EQ(ExitCode(), 0) << Output();
  EXPECT_TRUE(display_->Windows(pid_).empty());
}

TEST_F(X11EndToEnd, OverwriteQuestionAnsweredNoKeepsTheFile) {
  MakeSfx("alpha.txt beta.txt");
  std::filesystem::create_directories(out_);
  WriteFile(out_ + "/alpha.txt", "kept\n");
  Start();
  ASSERT_FALSE(MainDialog().empty());
  display_->Keys("Return");
  std::string question = display_->WaitForWindow(pid_, kBoxTitle);
  ASSERT_FALSE(question.empty());
  ASSERT_TRUE(display_->WaitForFocus(question));
  display_->Type("n");
  // The report box comes next, once the question has gone.
  ASSERT_TRUE(display_->WaitForGone(pid_, question));
  std::string report = display_->WaitForWindow(pid_, kBoxTitle);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "kept\n");
  EXPECT_EQ(ReadFile(out_ + "/beta.txt"), "beta\n");
  ASSERT_TRUE(display_->WaitForFocus(report));
  display_->Keys("Return");
  ASSERT_TRUE(display_->WaitForNoWindow(pid_, kBoxTitle));
  display_->Keys("Escape");
  EXPECT_EQ(ExitCode(), 0) << Output();
}

// A wrong password is refused with its message, unzips nothing and ends the program; the
// right one unzips. What is typed shows as '*' (the screenshot).
TEST_F(X11EndToEnd, PasswordDialogRefusesAWrongPasswordAndTakesTheRightOne) {
  MakeSfx("alpha.txt beta.txt", "--password s3cr3t");
  for (const char* typed : {"wrong", "s3cr3t"}) {
    SCOPED_TRACE(typed);
    bool right = std::string(typed) == "s3cr3t";
    Start();
    ASSERT_FALSE(MainDialog().empty());
    display_->Keys("Return");
    std::string password = display_->WaitForWindow(pid_, kPasswordTitle);
    ASSERT_FALSE(password.empty());
    ASSERT_TRUE(display_->WaitForFocus(password));
    if (right) {
      display_->Type(typed);
    } else {
      EXPECT_TRUE(TypeAndWaitDrawn(password, typed)) << "one '*' for each character typed";
      EXPECT_TRUE(display_->Screenshot(password, Shot("password-dialog")));
    }
    display_->Keys("Return");
    std::string box = display_->WaitForWindow(pid_, kBoxTitle);
    ASSERT_FALSE(box.empty()) << "no message after the password";
    if (!right) {
      EXPECT_TRUE(display_->Screenshot(box, Shot("wrong-password")));
    }
    ASSERT_TRUE(display_->WaitForFocus(box));
    display_->Keys("Return");
    if (right) {
      ASSERT_TRUE(display_->WaitForGone(pid_, box));
      display_->Keys("Escape");
      EXPECT_EQ(ExitCode(), 0) << Output();
      EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "alpha\n");
    } else {
      EXPECT_EQ(ExitCode(), 1) << Output();  // no pass ran to its end
      EXPECT_FALSE(std::filesystem::exists(out_ + "/alpha.txt"));
    }
    Forget();
  }
}

// A part of the dialog that another window covered is drawn again when it is uncovered.
TEST_F(X11EndToEnd, UncoveredDialogIsDrawnAgain) {
  MakeSfx("alpha.txt");
  Start();
  std::string main = MainDialog();
  ASSERT_FALSE(main.empty());
  int black = display_->CountPixels(main, "#000000");
  ASSERT_GT(black, 500) << "the dialog's text and edges";
  XDisplay::Geometry g = display_->GeometryOf(main);
  int cover = display_->Spawn("xlogo -geometry " + std::to_string(g.width) + "x" +
                              std::to_string(g.height) + "+" + std::to_string(g.x) + "+" +
                              std::to_string(g.y));
  ASSERT_GT(cover, 0);
  auto covered = [&] {
    return !display_->Run("xdotool search --onlyvisible --class xlogo 2>/dev/null").empty();
  };
  ASSERT_TRUE(WaitUntil(covered));
  // The window's pixels on the screen are the logo's once it has drawn itself.
  ASSERT_TRUE(WaitUntil([&] { return display_->CountPixels(main, "#000000") != black; }));
  display_->End(cover);
  ASSERT_TRUE(WaitUntil([&] { return !covered(); }));
  int drawn = 0;
  EXPECT_TRUE(WaitUntil([&] { return (drawn = display_->CountPixels(main, "#000000")) == black; }))
      << drawn << " black pixels after the cover went, " << black << " before";
  display_->Close(main);
  EXPECT_EQ(ExitCode(), 1) << Output();  // no pass ran to its end
}

// Alt+H and Alt+A open their boxes, each its own window transient for the dialog; Enter
// closes one, the window manager's close button another, and a window destroyed by
// another client is closed too. The window manager frames the dialog and its boxes as
// dialogs: moved and closed, never minimised, maximised or resized.
TEST_F(X11EndToEnd, HelpAndAboutOpenTheirBoxes) {
  MakeSfx("alpha.txt");
  Start();
  std::string main = MainDialog();
  ASSERT_FALSE(main.empty());
  auto offersADialogsActions = [&](const std::string& window) {
    if (!display_->hasWindowManager()) return;
    std::string actions;
    EXPECT_TRUE(WaitUntil([&] {
      actions = display_->Run("xprop -id " + window + " _NET_WM_ALLOWED_ACTIONS");
      return actions.find("_NET_WM_ACTION_CLOSE") != std::string::npos;
    })) << actions;
    EXPECT_NE(actions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << actions;
    for (const char* refused : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_RESIZE"})
      EXPECT_EQ(actions.find(refused), std::string::npos) << actions;
  };
  offersADialogsActions(main);
  enum class How { Enter, CloseButton, Destroyed };
  struct {
    const char* keys;
    How how;
  } ways[] = {{"alt+h", How::Enter}, {"alt+a", How::CloseButton}, {"alt+h", How::Destroyed}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.keys);
    display_->Keys(way.keys);
    std::string box = display_->WaitForWindow(pid_, kBoxTitle);
    ASSERT_FALSE(box.empty());
    EXPECT_NE(display_->Run("xprop -id " + box + " WM_TRANSIENT_FOR").find("window id"),
              std::string::npos);
    EXPECT_NE(display_->Run("xprop -id " + box + " _NET_WM_WINDOW_TYPE")
                  .find("_NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos);
    offersADialogsActions(box);
    ASSERT_TRUE(display_->WaitForFocus(box));
    // While the box is open the dialog takes no input: its close does nothing. The close
    // reaches the program before what closes the box, so once the box has gone the
    // dialog's close has been taken (or ignored).
    display_->Close(main);
    EXPECT_EQ(display_->Windows(pid_, kBoxTitle).size(), 1u);
    switch (way.how) {
      case How::Enter: display_->Keys("Return"); break;
      case How::CloseButton: display_->Close(box); break;
      case How::Destroyed: display_->Run("xdotool windowclose " + box); break;
    }
    ASSERT_TRUE(display_->WaitForNoWindow(pid_, kBoxTitle));
    EXPECT_EQ(display_->Windows(pid_, kMainTitle).size(), 1u) << "closed behind its box";
    ASSERT_TRUE(display_->WaitForFocus(main));
  }
  // The window manager's close on the dialog is the system Close: the program ends.
  display_->Close(main);
  EXPECT_EQ(ExitCode(), 1) << Output();  // no pass ran to its end
  EXPECT_TRUE(display_->Windows(pid_).empty());
  EXPECT_FALSE(std::filesystem::exists(out_ + "/alpha.txt"));
}

// The setup file's own switches on the display: the report is a box (the list cut with a
// line that says how many more), nothing goes to standard output, an unattended file
// unzips nothing; an unknown switch gives the usage on standard error and no window.
TEST_F(X11EndToEnd, SwitchesReportInABox) {
  std::string inputs;
  for (int i = 0; i < 40; ++i) {
    std::string name = "file" + std::to_string(100 + i) + ".txt";
    WriteFile(dir_.file(name), "x\n");
    inputs += " " + name;
  }
  MakeSfx(inputs, "--auto --run 'sh -c \"echo command-ran\"'");
  for (const char* arguments : {"--list", "--help", "--test"}) {
    SCOPED_TRACE(arguments);
    Start("", arguments);
    std::string box = display_->WaitForWindow(pid_, kBoxTitle);
    ASSERT_FALSE(box.empty()) << Output();
    EXPECT_TRUE(display_->WaitForFocus(box));
    EXPECT_TRUE(display_->Screenshot(box, Shot(std::string("switch") + arguments)));
    EXPECT_TRUE(display_->Windows(pid_, kMainTitle).empty());
    display_->Keys("Return");
    EXPECT_EQ(ExitCode(), 0) << Output();
    EXPECT_EQ(Output(), "");
    EXPECT_FALSE(std::filesystem::exists(out_)) << arguments << " unzipped";
    Forget();
  }
  Start("", "--frobnicate");
  EXPECT_EQ(ExitCode(), 2) << Output();
  EXPECT_NE(Output().find("unknown switch --frobnicate\nUsage: setup.sfx"), std::string::npos) << Output();
  EXPECT_FALSE(std::filesystem::exists(out_));
}

// --no-archiver-button: the dialog without it (the screenshot), and its accelerator
// reaches nothing: Alt+F then Alt+H opens the help box alone.
TEST_F(X11EndToEnd, ArchiverButtonLeftOut) {
  MakeSfx("alpha.txt", "--no-archiver-button");
  Start();
  std::string main = MainDialog();
  ASSERT_FALSE(main.empty());
  EXPECT_TRUE(display_->Screenshot(main, Shot("no-archiver-button")));
  display_->Keys("alt+f alt+h");
  std::string box = display_->WaitForWindow(pid_, kBoxTitle);
  ASSERT_FALSE(box.empty());
  EXPECT_TRUE(display_->Screenshot(box, Shot("no-archiver-button-help")));
  display_->Keys("Return");
  ASSERT_TRUE(display_->WaitForNoWindow(pid_, kBoxTitle));
  display_->Keys("Escape");
  EXPECT_EQ(ExitCode(), 1) << Output();
}

// The caption is the window's title in UTF-8 (_NET_WM_NAME); the Latin-1 title (WM_NAME)
// has what Latin-1 can hold.
TEST_F(X11EndToEnd, TitleIsTheCaptionInUtf8) {
  MakeSfx("alpha.txt");
  const std::string name = "inst\xC3\xA4ll-\xE2\x82\xAC.sfx";
  std::filesystem::rename(dir_.file("setup.sfx"), dir_.file(name));
  Start("", "", name);
  std::string main = display_->WaitForWindow(pid_, "^Ferrox Self-Extractor");
  ASSERT_FALSE(main.empty()) << Output();
  EXPECT_NE(display_->Run("LC_ALL=C.UTF-8 xprop -id " + main + " _NET_WM_NAME")
                .find("\"Ferrox Self-Extractor [" + name + "]\""),
            std::string::npos)
      << display_->Run("LC_ALL=C.UTF-8 xprop -id " + main + " _NET_WM_NAME");
  EXPECT_NE(display_->Run("LC_ALL=C.UTF-8 xprop -id " + main + " WM_NAME").find("[inst\xC3\xA4ll-?.sfx]"),
            std::string::npos)
      << display_->Run("LC_ALL=C.UTF-8 xprop -id " + main + " WM_NAME");
  ASSERT_TRUE(display_->WaitForFocus(main));
  display_->Keys("Escape");
  EXPECT_EQ(ExitCode(), 1) << Output();  // no pass ran to its end
}

// A click on the check box ticks it: the existing file is then replaced without a question.
TEST_F(X11EndToEnd, ClickOnTheCheckBoxTicksIt) {
  MakeSfx("alpha.txt beta.txt");
  std::filesystem::create_directories(out_);
  WriteFile(out_ + "/alpha.txt", "old\n");
  Start();
  std::string main = MainDialog();
  ASSERT_FALSE(main.empty());
  int black = display_->CountPixels(main, "#000000");
  ClickUnits(main, 10, 61);
  // The tick (and the focus moved to the box) drawn.
  EXPECT_TRUE(WaitUntil([&] { return display_->CountPixels(main, "#000000") > black; }));
  EXPECT_TRUE(display_->Screenshot(main, Shot("check-box-ticked")));
  // Unzip, clicked too.
  ClickUnits(main, 199, 13);
  std::string report = display_->WaitForWindow(pid_, kBoxTitle);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "alpha\n") << "asked or kept instead of replaced";
  ASSERT_TRUE(display_->WaitForFocus(report));
  display_->Keys("Return");
  ASSERT_TRUE(display_->WaitForNoWindow(pid_, kBoxTitle));
  display_->Keys("Escape");
  EXPECT_EQ(ExitCode(), 0) << Output();
}

// A button acts when the mouse button is released over it, as on Windows: while it is held
// down the button is drawn pressed (its white top and left edges turn dark) and nothing
// happens; moved off, it is drawn raised again, and released there it does nothing. The
// check box is a button too: pressed and released elsewhere it stays unticked, so the
// existing file brings the question.
TEST_F(X11EndToEnd, ButtonsActOnReleaseOverThemAndShowPressedWhileHeld) {
  MakeSfx("alpha.txt");
  std::filesystem::create_directories(out_);
  WriteFile(out_ + "/alpha.txt", "old\n");
  Start();
  std::string main = MainDialog();
  ASSERT_FALSE(main.empty());
  const std::string white = "#FFFFFF";
  const UnitRect about{174, 60, 224, 74};  // the button, in dialog units
  int raised = 0, count = 0;
  ASSERT_TRUE(WaitForPixels(main, white, about, [&](int n) { return (raised = n) > 0; }, &count));
  int aboutX = 199, aboutY = 67, offX = 100, offY = 20;
  UnitsToPixels(main, &aboutX, &aboutY);
  UnitsToPixels(main, &offX, &offY);

  display_->Press(main, aboutX, aboutY);
  ASSERT_TRUE(WaitForPixels(main, white, about, [&](int n) { return n < raised; }, &count))
      << "never drawn pressed: " << count << " white pixels, raised " << raised;
  EXPECT_TRUE(display_->Screenshot(main, Shot("button-held")));
  EXPECT_TRUE(display_->Windows(pid_, kBoxTitle).empty()) << "acted while held";
  // It has the focus now, which its look shows too: pressed is what differs from here on.
  int pressed = count;
  display_->MoveTo(main, offX, offY);
  ASSERT_TRUE(WaitForPixels(main, white, about, [&](int n) { return n > pressed; }, &count))
      << "still drawn pressed off the button: " << count;
  EXPECT_TRUE(display_->Screenshot(main, Shot("button-held-off")));
  display_->MoveTo(main, aboutX, aboutY);
  ASSERT_TRUE(WaitForPixels(main, white, about, [&](int n) { return n == pressed; }, &count))
      << "not pressed again when back over it: " << count << " for " << pressed;
  display_->Release(main, aboutX, aboutY);
  std::string box = display_->WaitForWindow(pid_, kBoxTitle);
  ASSERT_FALSE(box.empty()) << "released over About: its box";
  ASSERT_TRUE(display_->WaitForFocus(box));
  display_->Keys("Return");
  ASSERT_TRUE(display_->WaitForNoWindow(pid_, kBoxTitle));
  ASSERT_TRUE(display_->WaitForFocus(main));

  int checkX = 10, checkY = 61;
  UnitsToPixels(main, &checkX, &checkY);
  display_->Press(main, checkX, checkY);
  display_->Release(main, offX, offY);
  display_->Keys("Return");  // Unzip
  std::string question = display_->WaitForWindow(pid_, kBoxTitle);
  ASSERT_FALSE(question.empty());
  EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "old\n") << "the check box was ticked";
  ASSERT_TRUE(display_->WaitForFocus(question));
  display_->Type("n");
  display_->Keys("Return");
  ASSERT_TRUE(display_->WaitForNoWindow(pid_, kBoxTitle));
  display_->Keys("Escape");
  EXPECT_EQ(ExitCode(), 0) << Output();
}

// A click on the main dialog while a box is open (the window manager focuses the dialog)
// leaves the keys with the box: the box takes the focus back and Enter closes it.
TEST_F(X11EndToEnd, BoxTakesBackTheFocusWhenTheDialogIsClicked) {
  MakeSfx("alpha.txt");
  Start();
  std::string main = MainDialog();
  ASSERT_FALSE(main.empty());
  display_->Keys("alt+a");
  std::string box = display_->WaitForWindow(pid_, kBoxTitle);
  ASSERT_FALSE(box.empty());
  ASSERT_TRUE(display_->WaitForFocus(box));
  ClickUnits(main, 100, 20);
  display_->Run("xdotool windowfocus --sync " + main);
  ASSERT_TRUE(display_->WaitForFocus(box)) << "the keyboard stays with the dialog";
  display_->Keys("Return");
  ASSERT_TRUE(display_->WaitForNoWindow(pid_, kBoxTitle));
  ASSERT_TRUE(display_->WaitForFocus(main));
  display_->Keys("Escape");
  EXPECT_EQ(ExitCode(), 1) << Output();
}

// A text longer than its control is cut at the control's edges: a --run command too long
// for its line wraps, and its second line is not drawn below the line, over the strip
// above the meter (no dark pixel in the rows between the two).
TEST_F(X11EndToEnd, TextStaysInsideItsControl) {
  std::string command = "sh ./a_rather_long_setup_script_name_that_goes_on_and_on.sh";
  for (int i = 0; i < 2; ++i) command += " --with-option-" + std::to_string(i);  // 99 at most
  MakeSfx("alpha.txt", "--run " + ShellQuote(command));
  Start();
  std::string main = MainDialog();
  ASSERT_FALSE(main.empty());
  const UnitRect below{6, 91, 170, 97};  // under the command's line (82..90), over the meter
  const UnitRect line{17, 82, 170, 90};
  int count = 0;
  ASSERT_TRUE(WaitForPixels(main, "#000000", line, [](int n) { return n > 0; }, &count))
      << "the command's line is shown";
  EXPECT_TRUE(display_->Screenshot(main, Shot("long-command-clipped")));
  int left = below.left, top = below.top, right = below.right, bottom = below.bottom;
  UnitsToPixels(main, &left, &top);
  UnitsToPixels(main, &right, &bottom);
  EXPECT_EQ(display_->CountPixels(main, "#000000", left, top, right - left, bottom - top), 0);
  display_->Keys("Escape");
  EXPECT_EQ(ExitCode(), 1) << Output();
}

// Characters the dialog font lacks are drawn from fonts that have them, in the intro, the
// folder field and the overwrite question's file name. Each case is run with two texts
// of as many characters of the same widths: were they drawn as the missing glyph's box,
// the two runs would look the same pixel for pixel. Emoji come in colour.
TEST_F(X11EndToEnd, CharactersTheDialogFontLacksComeFromFontsThatHaveThem) {
  struct {
    const char* name;
    std::string texts[2];
  } cases[] = {
      {"cjk", {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"}},
      {"emoji", {"\xF0\x9F\x8E\x89\xF0\x9F\x9A\x80", "\xF0\x9F\x93\xA6\xF0\x9F\x94\x91"}},
      {"greek-cyrillic", {"\xCE\xB1\xCE\xB2\xCE\xB3 \xD0\x96\xD1\x83\xD0\xBA",
                          "\xCE\xB4\xCE\xB5\xCE\xB6 \xD0\x94\xD0\xBE\xD0\xBC"}},
  };
  const char* windows[] = {"intro", "main", "question"};
  int coloured[std::size(cases)][std::size(windows)] = {};
  for (size_t k = 0; k < std::size(cases); ++k) {
    for (int run = 0; run < 2; ++run) {
      const std::string& text = cases[k].texts[run];
      std::string shots[3];
      for (size_t w = 0; w < 3; ++w)
        shots[w] = Shot(std::string("fallback-") + cases[k].name + "-" + windows[w] + "-" +
                        std::to_string(run));
      SCOPED_TRACE(shots[0]);
      WriteFile(dir_.file(text + ".txt"), "new\n");
      std::string folder = dir_.file("out-" + text);
      std::filesystem::create_directories(folder);
      WriteFile(folder + "/" + text + ".txt", "kept\n");
      CommandResult made = RunCapture(
          "cd " + ShellQuote(dir_.path()) + " && " + ShellQuote(MksfxPath()) +
          " -o setup.sfx --folder " + ShellQuote(folder) + " --intro " +
          ShellQuote("Intro: " + text + ".") + " " + ShellQuote(text + ".txt"));
      ASSERT_EQ(made.status, 0) << made.output;
      Start();
      std::string intro = display_->WaitForWindow(pid_, kBoxTitle);
      ASSERT_FALSE(intro.empty()) << Output();
      ASSERT_TRUE(Photograph(intro, shots[0]));
      display_->Keys("Return");
      std::string main = MainDialog();
      ASSERT_FALSE(main.empty());
      ASSERT_TRUE(Photograph(main, shots[1]));
      display_->Keys("Return");
      std::string question = display_->WaitForWindow(pid_, kBoxTitle);
      ASSERT_FALSE(question.empty());
      ASSERT_TRUE(Photograph(question, shots[2]));
      display_->Type("n");
      ASSERT_TRUE(display_->WaitForGone(pid_, question));
      std::string report = display_->WaitForWindow(pid_, kBoxTitle);
      ASSERT_FALSE(report.empty());
      ASSERT_TRUE(display_->WaitForFocus(report));
      display_->Keys("Return");
      ASSERT_TRUE(display_->WaitForNoWindow(pid_, kBoxTitle));
      display_->Keys("Escape");
      EXPECT_EQ(ExitCode(), 0) << Output();
      EXPECT_EQ(ReadFile(folder + "/" + text + ".txt"), "kept\n");
      Forget();
      if (run == 1)
        for (size_t w = 0; w < 3; ++w) {
          std::string first = shots[w];
          first.replace(first.size() - 5, 1, "0");
          EXPECT_GT(DifferingPixels(first, shots[w]), 20) << windows[w];
          coloured[k][w] = ColouredPixels(shots[w]);
        }
    }
  }
  // The emoji's colours, beyond what the same box shows with CJK text (the main dialog's
  // selected folder is blue, as wide as its text).
  for (size_t w : {0, 2}) EXPECT_GT(coloured[1][w], coloured[0][w] + 20) << windows[w];
}

// With the server's core fonts only, Greek and Cyrillic are drawn from a font with Unicode
// characters: the intro differs from one with as many '?' in their place.
TEST_F(X11EndToEnd, CoreFontsDrawGreekAndCyrillic) {
  const std::string texts[] = {
      "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
      "????? ??????"};
  std::string shots[2];
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    MakeSfx("alpha.txt", "--intro " + ShellQuote(texts[run]));
    Start("FERROX_XFT_LIBRARY=libXft-not-installed.so.2");
    std::string intro = display_->WaitForWindow(pid_, kBoxTitle);
    ASSERT_FALSE(intro.empty()) << Output();
    shots[run] = Shot("core-fonts-intro-" + std::to_string(run));
    ASSERT_TRUE(Photograph(intro, shots[run]));
    display_->Keys("Return");
    ASSERT_FALSE(MainDialog().empty());
    display_->Keys("Escape");
    EXPECT_EQ(ExitCode(), 1) << Output();
    Forget();
  }
  EXPECT_GT(DifferingPixels(shots[0], shots[1]), 20);
}

// A click in the folder field puts the caret where it clicked: past the text's end, typed
// text goes after the folder instead of replacing it.
TEST_F(X11EndToEnd, ClickInTheFolderFieldPlacesTheCaret) {
  MakeSfx("alpha.txt");
  Start();
  std::string main = MainDialog();
  ASSERT_FALSE(main.empty());
  // The click, the key and Return reach the program in this order.
  ClickUnits(main, 160, 45);
  display_->Type("2");
  display_->Keys("Return");
  std::string report = display_->WaitForWindow(pid_, kBoxTitle);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(ReadFile(out_ + "2/alpha.txt"), "alpha\n");
  ASSERT_TRUE(display_->WaitForFocus(report));
  display_->Keys("Return");
  ASSERT_TRUE(display_->WaitForGone(pid_, report));
  display_->Keys("Escape");
  EXPECT_EQ(ExitCode(), 0) << Output();
}

// The folder field takes what the keyboard types, non-ASCII characters and a dead key's
// composed one included, and what Ctrl+V pastes from the clipboard (its first line; into
// the edit field only).
TEST_F(X11EndToEnd, FolderFieldTakesTypedAndPastedText) {
  enum class How { Type, DeadKey, Paste };
  struct {
    const char* name;
    How how;
    std::string folder;
  } ways[] = {
      {"typed", How::Type, dir_.file("typed-\xC3\xA9t\xC3\xA9")},
      {"dead key", How::DeadKey, out_ + "\xC3\xA9"},
      {"pasted", How::Paste, dir_.file("pasted-\xE2\x82\xAC")},
  };
  MakeSfx("alpha.txt");
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    if (way.how == How::Paste) display_->SetClipboard(way.folder + "\nsecond line");
    Start();
    std::string main = MainDialog();
    ASSERT_FALSE(main.empty());
    // The folder is selected: what comes replaces it, or goes after it from End. Keys
    // reach the program in the order sent; pasted text comes from the clipboard's owner
    // and is waited for.
    switch (way.how) {
      case How::Type: display_->Type(way.folder); break;
      case How::DeadKey: display_->Keys("End dead_acute e"); break;
      case How::Paste:
        // On a button the text would be accelerators ('a' is About's): it is not asked
        // for, only in the edit field.
        display_->Keys("Tab Tab ctrl+v");
        display_->Keys("shift+Tab shift+Tab ctrl+v");
        EXPECT_TRUE(WaitUntil([&] { return display_->ClipboardAnswers() >= 1; }));
        EXPECT_EQ(display_->ClipboardAnswers(), 1) << "asked for on a button too";
        EXPECT_TRUE(display_->Windows(pid_, kBoxTitle).empty()) << "pasted onto a button";
        break;
    }
    display_->Keys("Return");
    std::string report = display_->WaitForWindow(pid_, kBoxTitle);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(ReadFile(way.folder + "/alpha.txt"), "alpha\n");
    ASSERT_TRUE(display_->WaitForFocus(report));
    display_->Keys("Return");
    ASSERT_TRUE(display_->WaitForGone(pid_, report));
    display_->Keys("Escape");
    EXPECT_EQ(ExitCode(), 0) << Output();
    Forget();
  }
}

// The layout follows the dialog font: twice the resolution (Xft.dpi), about twice the
// window; and with the server's core fonts instead of Xft the dialog works the same.
TEST_F(X11EndToEnd, LayoutScalesWithTheResolutionAndWorksWithCoreFonts) {
  MakeSfx("alpha.txt");
  struct {
    const char* name;
    const char* dpi;
    std::string environment;
  } ways[] = {
      {"96 dpi", "96", ""},
      {"192 dpi", "192", ""},
      {"core fonts", "96", "FERROX_XFT_LIBRARY=libXft-not-installed.so.2"},
  };
  std::vector<XDisplay::Geometry> sizes;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    display_->Run("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER " +
                  ShellQuote(std::string("Xft.dpi:\t") + way.dpi + "\n"));
    Start(way.environment);
    std::string main = MainDialog();
    ASSERT_FALSE(main.empty());
    sizes.push_back(display_->GeometryOf(main));
    if (!way.environment.empty()) {
      EXPECT_TRUE(display_->Screenshot(main, Shot("main-dialog-core-fonts")));
      display_->Keys("Return");
      std::string report = display_->WaitForWindow(pid_, kBoxTitle);
      ASSERT_FALSE(report.empty());
      EXPECT_EQ(ReadFile(out_ + "/alpha.txt"), "alpha\n");
      ASSERT_TRUE(display_->WaitForFocus(report));
      display_->Keys("Return");
      ASSERT_TRUE(display_->WaitForGone(pid_, report));
    }
    display_->Keys("Escape");
    // Closed without a pass, the run ends with 1; after one, with 0.
    EXPECT_EQ(ExitCode(), way.environment.empty() ? 1 : 0) << Output();
    Forget();
  }
  double wider = static_cast<double>(sizes[1].width) / sizes[0].width;
  double taller = static_cast<double>(sizes[1].height) / sizes[0].height;
  EXPECT_GT(wider, 1.7);
  EXPECT_LT(wider, 2.3);
  EXPECT_GT(taller, 1.7);
  EXPECT_LT(taller, 2.3);
}

// Where libX11 cannot be loaded, or the display cannot be opened, the program goes on
// without a window: with no terminal, as the batch front end.
TEST_F(X11EndToEnd, WithoutTheLibraryOrTheDisplayFallsBackToBatch) {
  MakeSfx("alpha.txt beta.txt");
  struct {
    const char* name;
    std::string environment;
  } ways[] = {
      {"library missing", "FERROX_X11_LIBRARY=libX11-not-installed.so.6"},
      {"named but missing", "FERROX_UI=x11 FERROX_X11_LIBRARY=libX11-not-installed.so.6"},
      {"no such display", "DISPLAY=:" + std::to_string(900 + getpid() % 90)},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    std::filesystem::remove_all(out_);
    Start(way.environment);
    EXPECT_EQ(ExitCode(), 0) << Output();
    EXPECT_NE(Output().find("Ferrox Self-Extractor: 2 file(s) unzipped successfully"),
              std::string::npos)
        << Output();
    EXPECT_TRUE(display_->Windows(pid_).empty());
    EXPECT_EQ(ReadFile(out_ + "/beta.txt"), "beta\n");
    Forget();
  }
}

// The display going away ends the program at once, without a hang or a crash: the server
// ending, or the connection cut by another client (xkill, xdotool windowkill).
TEST_F(X11EndToEnd, DisplayGoingAwayEndsTheProgram) {
  MakeSfx("alpha.txt");
  for (bool serverEnds : {false, true}) {
    SCOPED_TRACE(serverEnds ? "server ends" : "connection killed");
    Start();
    std::string main = MainDialog();
    ASSERT_FALSE(main.empty());
    if (serverEnds) display_->Kill();
    else display_->Run("xdotool windowkill " + main);
    EXPECT_EQ(ExitCode(), 1) << Output();
    EXPECT_NE(Output().find("the X display has gone away"), std::string::npos) << Output();
    Forget();
  }
}

// Without a TEMP the run makes a folder of its own; a kill or a closed session ends the
// run by its signal, and the folder, empty, goes with it.
TEST_F(X11EndToEnd, EmptyPrivateTempGoesWhenASignalEndsTheRun) {
  CommandResult made = RunCapture("cd " + ShellQuote(dir_.path()) + " && " +
                                  ShellQuote(MksfxPath()) + " -o setup.sfx alpha.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string tmp = dir_.file("tmp");
  std::filesystem::create_directories(tmp);
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    Start("TEMP= TMPDIR=" + ShellQuote(tmp));  // an empty TEMP names no folder
    ASSERT_FALSE(MainDialog().empty());
    size_t folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
      EXPECT_EQ(entry.path().filename().string().rfind("ferrox-", 0), 0u) << entry.path();
      ++folders;
    }
    EXPECT_EQ(folders, 1u) << "the run's own TEMP while the dialog is up";
    ASSERT_EQ(kill(pid_, signal), 0);
    EXPECT_EQ(ExitCode(), 128 + signal) << Output();
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    Forget();
  }
}

// The command the stub starts inherits nothing of the X connection.
TEST_F(X11EndToEnd, CommandInheritsNoConnection) {
  WriteFile(dir_.file("fds.sh"), "ls -l /proc/$$/fd > fds.txt\n");
  MakeSfx("fds.sh", "--run 'sh fds.sh'");
  Start("", "/AUTO");
  EXPECT_EQ(ExitCode(), 0) << Output();
  std::string listing;
  WaitUntil([&] { return !(listing = ReadFile(out_ + "/fds.txt")).empty(); });
  ASSERT_FALSE(listing.empty()) << Output();
  EXPECT_EQ(listing.find("socket:"), std::string::npos) << listing;
}

// An archive big enough that the pass lasts a while: a short entry, then 2 GiB of zeros.
class X11LongPass : public X11EndToEnd {
 protected:
  static void SetUpTestSuite() {
    archiveDir_ = new TempDir();
    MakeLongPassArchive(*archiveDir_);
  }
  static void TearDownTestSuite() {
    delete archiveDir_;
    archiveDir_ = nullptr;
  }
  // The pass writes up to a gigabyte before the question is answered: into memory where
  // the machine has a tmpfs, so that a small disk does not fail the test.
  void SetUp() override {
    X11EndToEnd::SetUp();
    scratch_ = MakeMemoryScratchFolder("ferrox-x11");
    if (!scratch_.empty()) out_ = scratch_ + "/out";
  }
  void TearDown() override {
    X11EndToEnd::TearDown();
    if (!scratch_.empty()) RunCommand("rm -rf " + ShellQuote(scratch_));
  }
  static TempDir* archiveDir_;
  std::string scratch_;
};
TempDir* X11LongPass::archiveDir_ = nullptr;

// The meter shows during the pass, under the busy cursor; a click on the dialog asks
// whether to abort, and Yes ends the program.
TEST_F(X11LongPass, MeterShowsAndAClickAsksToAbort) {
  MakeSfx(ShellQuote(archiveDir_->file("big.zip")));
  Start();
  std::string main = MainDialog();
  ASSERT_FALSE(main.empty());
  // The meter draws its filled part and its text in the highlight colour (navy); the
  // pointer over the dialog is the hourglass while the pass runs.
  int navyBefore = display_->CountPixels(main, "#000080");
  std::string arrow = display_->CursorOver(main, 5, 5);
  ASSERT_FALSE(arrow.empty());
  std::optional<PassThrottle> throttle;
  throttle.emplace(pid_);
  display_->Keys("Return");
  int navyDuring = 0;
  EXPECT_TRUE(WaitUntil([&] { return (navyDuring = display_->CountPixels(main, "#000080")) > navyBefore + 100; }))
      << navyDuring << " navy pixels during the pass, " << navyBefore << " before";
  std::string busy = display_->CursorOver(main, 5, 5);
  EXPECT_NE(busy, arrow);
  EXPECT_FALSE(busy.empty());
  EXPECT_TRUE(display_->Screenshot(main, Shot("meter")));
  EXPECT_TRUE(display_->Windows(pid_, kBoxTitle).empty()) << "the pass ended too soon";
  ClickUnits(main, 100, 60);
  std::string question = display_->WaitForWindow(pid_, kBoxTitle);
  ASSERT_FALSE(question.empty());
  EXPECT_TRUE(display_->Screenshot(question, Shot("abort-question")));
  ASSERT_TRUE(display_->WaitForFocus(question));
  throttle.reset();
  display_->Type("y");
  EXPECT_GE(ExitCode(60), 0) << Output();
  EXPECT_EQ(ReadFile(out_ + "/small.txt"), "small\n");
}

}  // namespace
