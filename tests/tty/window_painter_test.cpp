// The terminal's picture of message boxes (the whole caption row as the painter draws it:
// icon word, caption, busy mark, close box; a box that fits a narrow terminal), a click on
// a character of an edit field, which puts the caret right before that character, and the
// attributes of the cells of a dialog's controls.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/tty/window_painter.h"
#include "platform/wm/driver.h"
#include "support/dialog_bytes.h"
#include "support/scripted_user.h"

const WmDriver* TtyFrontEnd();

namespace {

// The terminal front end's own caption width, on a terminal of the test's size.
struct TestTerminal {
  static inline int columns = 80, rows = 24;
  static const WmDriver* Driver() {
    static const WmDriver driver = {
        .name = "tty-test",
        .screenSize =
            [](int* width, int* height) {
              *width = columns * WM_CHAR_WIDTH;
              *height = rows * WM_CHAR_HEIGHT;
            },
        .captionWidth = TtyFrontEnd()->captionWidth,
    };
    return &driver;
  }
};

class PainterTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    SetFrontEnd(TestTerminal::Driver());
  }
  void TearDown() override {
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    SetFrontEnd(nullptr);
    WindowTest::TearDown();
  }
  // The terminal's rows while the box is up.
  std::vector<std::string> Rows(const std::string& text, const std::string& caption, UINT style,
                                bool busy) {
    std::vector<std::string> rows;
    ScriptedUser user(seam);
    user.Then([&](HWND) {
      SetCursor(LoadCursor(nullptr, busy ? IDC_WAIT : IDC_ARROW));
      tty::PaintedScreen screen = tty::PaintScreen(TestTerminal::columns, TestTerminal::rows);
      for (int row = 0; row < TestTerminal::rows; ++row) rows.push_back(screen.grid.RowText(row));
      SendKey(VK_RETURN);
    });
    MessageBox(nullptr, text.c_str(), caption.c_str(), style);
    return rows;
  }
};

// The icons that the stub itself never asks for.
constexpr UINT kIconWarning = 0x30, kIconInformation = 0x40;

// The cells that text takes on a row: one per character.
size_t Utf8Cells(const std::string& text) { return CharacterStarts(text).size(); }

std::string CaptionRow(const std::vector<std::string>& rows) {
  for (const std::string& row : rows)
    if (row.find("[X]") != std::string::npos) return row;
  return "";
}

TEST_F(PainterTest, CaptionRowShowsIconWordCaptionBusyMarkAndCloseBox) {
  struct Case {
    const char* name;
    UINT style;
    bool busy;
    std::string caption, row;  // the caption row from its first '+' on
  };
  const std::vector<Case> cases = {
      {"stop box", MB_ICONSTOP, false, "Ferrox Self-Extractor", "+ [Stop] Ferrox Self-Extractor "},
      {"question during a pass", MB_YESNO | MB_ICONQUESTION, true, "Ferrox Self-Extractor",
       "+ [Question] Ferrox Self-Extractor  (busy) [X]+"},
      {"information with a long caption, busy", kIconInformation, true,
       "Ferrox Self-Extractor [a-rather-long-name.sfx]",
       "+ [Information] Ferrox Self-Extractor [a-rather-long-name.sfx]  (busy) [X]+"},
      {"warning with a short caption", kIconWarning, true, "Setup",
       "+ [Warning] Setup "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string row = CaptionRow(Rows("Hi", c.caption, c.style, c.busy));
    size_t corner = row.find('+');
    ASSERT_NE(corner, std::string::npos) << row;
    EXPECT_EQ(row.substr(corner, c.row.size()), c.row) << row;
    EXPECT_NE(row.find("[X]+"), std::string::npos) << row;
  }
}

// At 40 columns the help text wraps inside a box that the terminal shows whole: both sides
// of its frame on the screen (where a clip mark would stand otherwise), every word in its
// order.
TEST_F(PainterTest, BoxFitsANarrowTerminalAndShowsItsWholeText) {
  TestTerminal::columns = 40;
  const std::string help =
      "To unzip all files in setup.sfx press the \"Unzip\" button. Files will be unzipped to "
      "the folder specified in the \"Unzip To Folder\" field. This folder will be created if "
      "it does not exist.\n\nYou can also unzip this file with a standard zip utility like "
      "Ferrox or PKUNZIP.";
  std::vector<std::string> rows = Rows(help, "Ferrox Self-Extractor", MB_OK, false);
  TestTerminal::columns = 80;
  std::string screen;
  int framed = 0;
  for (const std::string& row : rows) {
    screen += row + "\n";
    if (!row.empty() && (row.front() == '|' || row.front() == '+')) {
      ++framed;
      EXPECT_TRUE(row.back() == '|' || row.back() == '+') << row;
    }
  }
  EXPECT_GT(framed, 10) << screen;
  std::istringstream words(help);
  size_t at = 0;
  for (std::string word; words >> word;) {
    size_t found = screen.find(word, at);
    ASSERT_NE(found, std::string::npos) << word << "\n" << screen;
    at = found + word.size();
  }
}

BOOL FieldProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

LRESULT BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Frames in ASCII, or in line drawing where the terminal takes UTF-8: the window that
// takes the keys in double lines, the one a box covers in single lines, a bordered
// self-drawn control (the meter) between two single uprights; each in one cell.
TEST_F(PainterTest, FramesAreAsciiOrLineDrawing) {
  WNDCLASS bar{};
  bar.lpfnWndProc = BarProc;
  bar.lpszClassName = "Bar";
  RegisterClass(&bar);
  const std::vector<uint8_t> dialog =
      DialogBytes(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 180, 40,
                  "Frames")
          .Control(10, "Bar", WS_CHILD | WS_VISIBLE | WS_BORDER, 6, 10, 160, 12, "")
          .Bytes();
  struct Glyphs {
    std::string across, down, topLeft, topRight, bottomLeft, bottomRight, side;
  };
  const Glyphs ascii{"-", "|", "+", "+", "+", "+", "["};
  const Glyphs single{"\u2500", "\u2502", "\u250c", "\u2510", "\u2514", "\u2518", "\u2502"};
  const Glyphs doubled{"\u2550", "\u2551", "\u2554", "\u2557", "\u255a", "\u255d", "\u2502"};
  // The frame of the window whose hit is hit, as glyphs says.
  auto expectFrame = [](const tty::PaintedScreen& screen, const tty::HitArea& hit,
                        const Glyphs& glyphs) {
    auto at = [&](int column, int row) {
      const Cell& cell = screen.grid.At(column, row);
      return std::string(cell.bytes, cell.length);
    };
    const CellRect& w = hit.cells;
    EXPECT_EQ(at(w.left, w.top), glyphs.topLeft);
    EXPECT_EQ(at(w.right - 1, w.top), glyphs.topRight);
    EXPECT_EQ(at(w.left, w.bottom - 1), glyphs.bottomLeft);
    EXPECT_EQ(at(w.right - 1, w.bottom - 1), glyphs.bottomRight);
    EXPECT_EQ(at(w.right - 5, w.top), glyphs.across);  // left of the close box
    for (int row = w.top + 1; row < w.bottom - 1; ++row) {
      EXPECT_EQ(at(w.left, row), glyphs.down) << row;
      EXPECT_EQ(at(w.right - 1, row), glyphs.down) << row;
    }
    for (int column = w.left + 1; column < w.right - 1; ++column)
      EXPECT_EQ(at(column, w.bottom - 1), glyphs.across) << column;
  };
  for (bool lineDrawing : {false, true}) {
    SCOPED_TRACE(lineDrawing ? "line drawing" : "ASCII");
    ScriptedUser user(seam);
    user.Then([&](HWND box) {
          tty::PaintedScreen screen =
              tty::PaintScreen(TestTerminal::columns, TestTerminal::rows, lineDrawing);
          ASSERT_EQ(screen.hits.size(), 3u);  // the dialog, its close box, the bar
          expectFrame(screen, screen.hits[0], lineDrawing ? doubled : ascii);
          const CellRect& meter = screen.hits[2].cells;
          const Cell& left = screen.grid.At(meter.left, meter.top);
          const Cell& right = screen.grid.At(meter.right - 1, meter.top);
          EXPECT_EQ(std::string(left.bytes, left.length), lineDrawing ? single.side : "[");
          EXPECT_EQ(std::string(right.bytes, right.length), lineDrawing ? single.side : "]");
          MessageBox(box, "Over the dialog", "Question", MB_OK);
        })
        .Then([&](HWND) {
          tty::PaintedScreen screen =
              tty::PaintScreen(TestTerminal::columns, TestTerminal::rows, lineDrawing);
          ASSERT_GE(screen.hits.size(), 5u);
          // The covered dialog's caption row and bottom edge show; the box is whole.
          const CellRect& covered = screen.hits[0].cells;
          const Cell& corner = screen.grid.At(covered.left, covered.top);
          EXPECT_EQ(std::string(corner.bytes, corner.length), lineDrawing ? single.topLeft : "+");
          EXPECT_EQ(corner.attr, CELL_FAINT);
          expectFrame(screen, screen.hits[3], lineDrawing ? doubled : ascii);
          SendKey(VK_RETURN);
        })
        .Then([](HWND) { SendKey(VK_ESCAPE); });
    RunDialog(dialog, nullptr, FieldProc);
    EXPECT_EQ(user.StepsLeft(), 0u);
  }
}

// The field of the main dialog (162 units wide, bordered, scrolling); a click on the cell
// of a character puts the caret before it, also once the view has scrolled along a long
// text with characters of several bytes.
TEST_F(PainterTest, ClickOnACharacterOfAFieldPutsTheCaretBeforeIt) {
  constexpr int kField = 106;
  const std::vector<uint8_t> dialog =
      DialogBytes(WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME, 0, 0, 180, 40, "Field")
          .Control(kField, 0x81, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
                   6, 10, 162, 12, "")
          .Bytes();
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "d\xc3\xa9" + std::to_string(i % 10);
  struct Case {
    const char* name;
    std::string text;
    bool toTheEnd;     // End pressed first: the view scrolls to the caret
    std::string mark;  // the characters from the clicked one on, as the row shows them
  };
  const std::vector<Case> cases = {
      {"short text", "/tmp/caf\xc3\xa9/out", false, "\xc3\xa9/out"},
      {"scrolled along a long text", longText, true, "d\xc3\xa9" "5d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int caret = -1;
    size_t wanted = std::string::npos;
    ScriptedUser user(seam);
    user.Then([&](HWND box) {
          SetDlgItemText(box, kField, c.text.c_str());
          SetFocus(GetDlgItem(box, kField));
          if (c.toTheEnd) SendKey(VK_END);
        })
        .Then([&](HWND) {
          tty::PaintedScreen screen = tty::PaintScreen(TestTerminal::columns, TestTerminal::rows);
          for (int row = 0; row < TestTerminal::rows; ++row) {
            std::string line = screen.grid.RowText(row);
            size_t at = line.rfind(c.mark);
            if (at == std::string::npos) continue;
            // The mark's first cell: count the characters before it on the row.
            int column = static_cast<int>(Utf8Cells(line.substr(0, at)));
            POINT pixel{};
            HWND closeBox = nullptr;
            ASSERT_TRUE(tty::ClickTarget(screen.hits, column, row, &pixel, &closeBox));
            WmClickInput(pixel.x, pixel.y, false);
            wanted = c.text.rfind(c.mark);
          }
          ASSERT_NE(wanted, std::string::npos) << "the mark is on the screen";
        })
        .Then([&](HWND box) {
          WmWindowView view;
          WmDescribe(GetDlgItem(box, kField), &view);
          caret = view.caret;
        });
    RunDialog(dialog, nullptr, FieldProc);
    EXPECT_EQ(caret, static_cast<int>(wanted));
  }
}

// The attributes that tell the user what a cell is: the mnemonic underlined (not on a
// disabled button), the default button bold, the focus inverse, a disabled button faint,
// the selection of a field inverse only while it has the focus, and everything of a
// dialog faint while a box covers it.
TEST_F(PainterTest, CellAttributesShowMnemonicsFocusDefaultsAndDisabledControls) {
  constexpr int kCheck = 30, kField = 40;
  const std::vector<uint8_t> dialog =
      DialogBytes(WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME, 0, 0, 220, 80, "Attributes")
          .Control(10, 0x82, WS_CHILD | WS_VISIBLE | SS_LEFT, 6, 4, 100, 8, "&Left static")
          .Control(11, 0x82, WS_CHILD | WS_VISIBLE | SS_CENTER, 110, 4, 100, 8, "Cen&ter && x")
          .Control(20, 0x80, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 6, 20, 40, 14,
                   "&Unzip")
          .Control(21, 0x80, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 50, 20, 40, 14, "&Close")
          .Control(22, 0x80, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 94, 20, 40, 14,
                   "&Help")
          .Control(kCheck, 0x80, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 6, 40, 90,
                   10, "&Overwrite files")
          .Control(kField, 0x81, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 6, 56, 100, 12,
                   "")
          .Bytes();
  enum State { kStart, kCheckFocused, kFieldFocused, kCovered };
  struct Case {
    State state;
    const char* name;
    std::string text;  // found on the screen; index counts its characters
    int index;
    uint8_t attr;
  };
  const std::vector<Case> cases = {
      {kStart, "active caption", "Attributes", 0, CELL_INVERSE},
      {kStart, "mnemonic of a text", "Left static", 0, CELL_UNDERLINE},
      {kStart, "rest of a text", "Left static", 1, 0},
      {kStart, "mnemonic inside a centred text", "Center & x", 3, CELL_UNDERLINE},
      {kStart, "focused default button's mnemonic", "Unzip", 0,
       CELL_BOLD | CELL_INVERSE | CELL_UNDERLINE},
      {kStart, "focused default button's label", "Unzip", 1, CELL_BOLD | CELL_INVERSE},
      {kStart, "default button's edge", "< Unzip", 0, CELL_BOLD},
      {kStart, "plain button's mnemonic", "Close", 0, CELL_UNDERLINE},
      {kStart, "plain button's edge", "[ Close", 0, 0},
      {kStart, "disabled button, no mnemonic", "Help", 0, CELL_FAINT},
      {kStart, "disabled button's edge", "-  Help", 0, CELL_FAINT},
      {kStart, "check box's mnemonic", "Overwrite", 0, CELL_UNDERLINE},
      {kStart, "check box's box", "[ ] Overwrite", 0, 0},
      {kStart, "field's selection without the focus", "abcdef", 1, 0},
      {kCheckFocused, "focused check box's mnemonic", "Overwrite", 0,
       CELL_INVERSE | CELL_UNDERLINE},
      {kCheckFocused, "focused check box's label", "Overwrite", 1, CELL_INVERSE},
      {kCheckFocused, "default button without the focus", "Unzip", 0, CELL_BOLD | CELL_UNDERLINE},
      {kFieldFocused, "before the selection", "abcdef", 0, 0},
      {kFieldFocused, "selected", "abcdef", 1, CELL_INVERSE},
      {kFieldFocused, "selected, last", "abcdef", 2, CELL_INVERSE},
      {kFieldFocused, "after the selection", "abcdef", 3, 0},
      {kCovered, "covered dialog's caption", "Attributes", 0, CELL_FAINT},
      {kCovered, "covered dialog's text", "Left static", 1, CELL_FAINT},
      {kCovered, "covered dialog's mnemonic", "Close", 0, CELL_FAINT | CELL_UNDERLINE},
  };
  auto check = [&](State state) {
    tty::PaintedScreen screen = tty::PaintScreen(TestTerminal::columns, TestTerminal::rows);
    for (const Case& c : cases) {
      if (c.state != state) continue;
      SCOPED_TRACE(c.name);
      int found = -1;
      for (int row = 0; row < TestTerminal::rows && found < 0; ++row) {
        std::string line = screen.grid.RowText(row);
        size_t at = line.find(c.text);
        if (at == std::string::npos) continue;
        found = row;
        int column = static_cast<int>(Utf8Cells(line.substr(0, at))) + c.index;
        EXPECT_EQ(screen.grid.At(column, row).attr, c.attr) << line;
      }
      EXPECT_GE(found, 0) << c.text;
    }
  };
  ScriptedUser user(seam);
  user.Then([&](HWND box) {
        SetDlgItemText(box, kField, "abcdef");
        SendMessage(GetDlgItem(box, kField), EM_SETSEL, 0, 1 | (3 << 16));
        check(kStart);
        SetFocus(GetDlgItem(box, kCheck));
      })
      .Then([&](HWND box) {
        check(kCheckFocused);
        SetFocus(GetDlgItem(box, kField));
        SendMessage(GetDlgItem(box, kField), EM_SETSEL, 0, 1 | (3 << 16));
      })
      .Then([&](HWND box) {
        check(kFieldFocused);
        MessageBox(box, "Over the dialog", "Question", MB_YESNO);
      })
      .Then([&](HWND) {
        check(kCovered);
        SendKey(VK_RETURN);
      });
  RunDialog(dialog, nullptr, FieldProc);
  EXPECT_EQ(user.StepsLeft(), 0u);
}

}  // namespace
