// The batch front end: message boxes as lines on standard error answered with their
// default button, Enter for a waiting dialog, a password read from standard input.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/batch/batch_front_end.h"
#include "support/dialog_bytes.h"
#include "support/scripted_user.h"

namespace {

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

class BatchTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    in = std::tmpfile();
    err = std::tmpfile();
    SetBatchStreams(fileno(in), fileno(err));
    SetFrontEnd(BatchFrontEnd());
  }
  void TearDown() override {
    SetFrontEnd(nullptr);
    SetBatchStreams(-1, -1);
    std::fclose(in);
    std::fclose(err);
    WindowTest::TearDown();
  }
  void Input(const std::string& text) {
    std::fputs(text.c_str(), in);
    std::rewind(in);
  }
  std::string Output() {
    std::string text;
    std::rewind(err);
    for (int c; (c = std::fgetc(err)) != EOF;) text += static_cast<char>(c);
    return text;
  }
  FILE* in = nullptr;
  FILE* err = nullptr;
};

TEST_F(BatchTest, MessageBoxIsOneLineAnsweredWithItsDefaultButton) {
  struct Case {
    UINT style;
    int result;
  };
  const std::vector<Case> cases = {{MB_OK | MB_ICONSTOP, IDOK},
                                   {MB_OKCANCEL, IDOK},
                                   {MB_YESNO | MB_ICONQUESTION, IDYES},
                                   {MB_YESNO | MB_DEFBUTTON2, IDNO},
                                   {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO}};
  std::string expected;
  for (const Case& c : cases) {
    EXPECT_EQ(MessageBox(nullptr, "First line\nsecond line", "Ferrox", c.style), c.result)
        << c.style;
    expected += "Ferrox: First line second line\n";
  }
  EXPECT_EQ(Output(), expected);
}

// A name in a box could clear the screen, set the title or turn the line around: every
// control in the caption and the text is printed as '?', and the box still answers.
TEST_F(BatchTest, ControlsInTheLineArePrintedAsQuestionMarks) {
  EXPECT_EQ(MessageBox(nullptr,
                       "File a\x1b[2J\x1b]0;t\x07\x9b" "b\xc2\x9b" "c\xe2\x80\xae" "d\tz "
                       "already exists.  Overwrite file?",
                       "Setup\x1b[5m", MB_YESNOCANCEL),
            IDYES);
  EXPECT_EQ(Output(), "Setup?[5m: File a?[2J?]0;t??b?c?d?z already exists.  Overwrite file?\n");
}

std::string typed;
BOOL PasswordProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  if (wParam == IDOK) {
    char text[256];
    if (GetDlgItemText(hwnd, 402, text, 255) == 0) return FALSE;  // empty: stays open
    typed = text;
    EndDialog(hwnd, 1);
  } else if (wParam == IDCANCEL) {
    EndDialog(hwnd, 0);
  }
  return FALSE;
}

std::vector<uint8_t> PasswordDialog() {
  return DialogBytes(kDialogStyle, 0, 0, 186, 76, "Password")
      .Control(401, 0x82, kChild | SS_LEFT, 6, 6, 174, 24, "Please type the &password:")
      .Control(402, 0x81, kChild | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, 6, 38,
               174, 12, "")
      .Control(IDOK, 0x80, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 35, 56, 50, 14, "OK")
      .Control(IDCANCEL, 0x80, kChild | WS_TABSTOP, 101, 56, 50, 14, "Cancel")
      .Bytes();
}

TEST_F(BatchTest, PasswordDialogTakesOneLineOfInput) {
  struct Case {
    const char* input;
    int result;
    const char* typed;
  };
  const std::vector<Case> cases = {
      {"secret word\nnext\n", 1, "secret word"},
      {"crlf\r\n", 1, "crlf"},
      {"no line end", 1, "no line end"},
      {"", 0, ""},            // end of input is Cancel, and says so
      {"\n\nlate\n", 1, "late"},  // an empty field keeps the dialog open for the next line
      {"\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::freopen(nullptr, "w+", in);
    SetBatchStreams(fileno(in), fileno(err));
    Input(c.input);
    typed.clear();
    EXPECT_EQ(RunDialog(PasswordDialog(), nullptr, PasswordProc), c.result);
    EXPECT_EQ(typed, c.typed);
  }
  // Input that is no terminal gets no prompt; only the two ends of input say something.
  EXPECT_EQ(Output(),
            "Password: no password was given (end of input)\n"
            "Password: no password was given (end of input)\n");
}

BOOL PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND) EndDialog(hwnd, static_cast<int>(wParam) * 10);
  return message == WM_INITDIALOG;
}

TEST_F(BatchTest, WaitingDialogGetsEnter) {
  std::vector<uint8_t> bytes =
      DialogBytes(kDialogStyle, 0, 0, 100, 40, "Plain")
          .Control(7, 0x80, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 4, 40, 14, "Go")
          .Bytes();
  EXPECT_EQ(RunDialog(bytes, nullptr, PlainProc), 70);
}

BOOL DeafProc(HWND, UINT message, WPARAM, LPARAM) { return message != WM_PAINT; }

TEST_F(BatchTest, DialogThatIgnoresEnterIsClosedInsteadOfWaitingForever) {
  EXPECT_EQ(RunDialog(PasswordDialog(), nullptr, DeafProc), IDCANCEL);
  EXPECT_TRUE(WmTopLevelWindows().empty());
}

}  // namespace
