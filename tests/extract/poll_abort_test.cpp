// The pass and the window system: clicks and keys during a pass, the messages the drain
// passes on, and the meter positions sent on the way.
#include <filesystem>

#include "extract/pass_fixture.h"
#include "extract/zip_builder.h"
#include "spine/sfx_state.h"
#include "ui/ui.h"

namespace {

// What the stand-in dialog and its meter control received.
std::vector<UINT> dialogMessages;
std::vector<WPARAM> meterPositions;

// Only messages from WM_USER up are recorded, so the ones the system sends while windows are
// created, shown and destroyed cannot disturb an exact comparison of the list.
LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER) dialogMessages.push_back(message);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT MeterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == METER_SETPOS) meterPositions.push_back(wParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// SetCursor returns the cursor it replaces, so the cursor is taken away for a moment to learn
// which it was and then put back.
HCURSOR CurrentCursor() {
  HCURSOR current = SetCursor(nullptr);
  SetCursor(current);
  return current;
}

// Gives the pass real windows to work with. The two recording lists are globals because window
// procedures are plain functions, so SetUp empties them before each test.
class DialogPass : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    dialogMessages.clear();
    meterPositions.clear();
    // A window class stays registered for the life of the process, while SetUp runs for each test;
    // registering the same name again would fail.
    static bool registered = false;
    if (!registered) {
      WNDCLASS dialogClass{};
      dialogClass.lpfnWndProc = DialogProc;
      dialogClass.lpszClassName = "ExtractTestDialog";
      RegisterClass(&dialogClass);
      WNDCLASS meterClass{};
      meterClass.lpfnWndProc = MeterProc;
      meterClass.lpszClassName = "ExtractTestMeter";
      RegisterClass(&meterClass);
      registered = true;
    }
    sfx.mainDialog = CreateWindow("ExtractTestDialog", "dialog", WS_POPUP | WS_VISIBLE, 0, 0,
                                  300, 200, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control id, which is how the meter can be
    // found from the dialog.
    meter = CreateWindow("ExtractTestMeter", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 10,
                         sfx.mainDialog, reinterpret_cast<HMENU>(IDC_METER), nullptr, nullptr);
    // Same window class as the dialog but not related to it, so only the window itself tells its
    // input apart from the dialog's.
    other = CreateWindow("ExtractTestDialog", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                         nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(sfx.mainDialog && meter && other);
  }
  void TearDown() override {
    DestroyWindow(other);
    // Destroying the dialog also destroys its child, so the meter needs no call of its own.
    DestroyWindow(sfx.mainDialog);
    PassTest::TearDown();
  }

  // Two entries of several pieces each, so that a question asked after the first piece
  // still has work behind it.
  void UseTwoEntries() {
    UseArchiveBytes(BuildZip({{"one.bin", std::string(9000, '1')},
                              {"two.bin", std::string(9000, '2')}})
                        .bytes);
  }

  HWND meter = nullptr;
  HWND other = nullptr;
};

struct InputCase {
  const char* what;
  int window;  // 0 the dialog, 1 its meter control, 2 another window
  UINT message;
  LPARAM lParam;
  // Rows that expect no question still hold IDYES, so a question asked by mistake would also stop
  // the pass and change its code.
  int answer;        // the answer to the abort question, if it is asked
  bool asks;
  int code;
};

class Input : public DialogPass, public ::testing::WithParamInterface<InputCase> {};

TEST_P(Input, OnlyInputForTheDialogAsksAndOnlyYesStops) {
  const InputCase& c = GetParam();
  HWND windows[] = {sfx.mainDialog, meter, other};
  HCURSOR cursorAtQuestion = nullptr;
  // Runs inside Run(), the only time the wait cursor can be seen: the arrow is back once the pass
  // ends.
  answer = [&](const MessageBoxCall&) {
    cursorAtQuestion = CurrentCursor();
    return c.answer;
  };
  UseTwoEntries();
  // Posted before the pass starts, so the message already waits in the queue when the pass first
  // drains it, after one piece of 2048 bytes.
  PostMessage(windows[c.window], c.message, 0, c.lParam);
  EXPECT_EQ(Run(), c.code);
  if (c.asks) {
    ASSERT_EQ(seam.messageBoxes.size(), 1u);
    const MessageBoxCall& box = seam.messageBoxes[0];
    EXPECT_EQ(box.text, Text(MSG_ASK_ABORT));
    EXPECT_EQ(box.owner, sfx.mainDialog);
    EXPECT_EQ(box.style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(cursorAtQuestion, LoadCursor(nullptr, IDC_WAIT));
  } else {
    EXPECT_TRUE(seam.messageBoxes.empty());
  }
  if (c.code == 0) {
    EXPECT_EQ(ReadFile(Out("two.bin")), std::string(9000, '2'));
  } else {
    // Stopped after the first piece: the file stays as far as it was written.
    EXPECT_EQ(ReadFile(Out("one.bin")), std::string(2048, '1'));
    EXPECT_FALSE(std::filesystem::exists(Out("two.bin")));
  }
  // Holds for finished and aborted passes alike: the arrow is back and no output file is left
  // open.
  EXPECT_EQ(CurrentCursor(), LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(sfx.outputFile, 0);
}

// Bit 31 of a key message's lParam is the transition state, set when the key is being released.
constexpr LPARAM RELEASED = static_cast<LPARAM>(0x80000000u);

INSTANTIATE_TEST_SUITE_P(
    Messages, Input,
    ::testing::Values(InputCase{"click_no", 0, WM_LBUTTONDOWN, 0, IDNO, true, 0},
                      InputCase{"click_yes", 0, WM_LBUTTONDOWN, 0, IDYES, true, 2},
                      InputCase{"control_double_click", 1, WM_LBUTTONDBLCLK, 0, IDYES, true, 2},
                      InputCase{"caption_click", 0, WM_NCLBUTTONDOWN, 0, IDYES, true, 2},
                      InputCase{"key", 1, WM_KEYDOWN, VK_ESCAPE, IDYES, true, 2},
                      InputCase{"char_released", 0, WM_CHAR, RELEASED, IDYES, true, 2},
                      InputCase{"char_left_over", 0, WM_CHAR, 0, IDYES, false, 0},
                      InputCase{"other_window", 2, WM_LBUTTONDOWN, 0, IDYES, false, 0},
                      InputCase{"mouse_move", 0, WM_MOUSEMOVE, 0, IDYES, false, 0}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.what); });

TEST_F(DialogPass, OtherMessagesReachTheirWindowDuringThePass) {
  UseTwoEntries();
  PostMessage(sfx.mainDialog, WM_USER + 7, 0, 0);
  EXPECT_EQ(Run(), 0);
  // Comparing the whole list also proves that the message arrived exactly once.
  EXPECT_EQ(dialogMessages, std::vector<UINT>{WM_USER + 7});
}

TEST_F(DialogPass, MeterGetsTheShareAtEvery65536CountedBytes) {
  // The share is taken of this total, not of the archive's real size, so the test can choose the
  // percentages.
  StubHeaderData().totalSize = 1000000;
  sfx.meterShown = 1;
  UseArchiveBytes(BuildZip({{"big.bin", std::string(200000, 'b'), 8}}).bytes);
  EXPECT_EQ(Run(), 0);
  // Whole percents, rounded down: 65536 of 1000000 gives 6, 131072 gives 13, 196608 gives 19. The
  // last 3392 bytes reach no further step.
  EXPECT_EQ(meterPositions, (std::vector<WPARAM>{6, 13, 19}));
}

TEST_F(DialogPass, HiddenMeterIsNotSent) {
  StubHeaderData().totalSize = 1000000;
  // The same archive and total that give three positions when meterShown is 1, so the empty list
  // comes from the flag alone.
  UseArchiveBytes(BuildZip({{"big.bin", std::string(200000, 'b'), 8}}).bytes);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(meterPositions.empty());
}

TEST_F(DialogPass, OverwriteQuestionBringsTheMeterUpToDateFirst) {
  StubHeaderData().totalSize = 100000;
  sfx.meterShown = 1;
  std::filesystem::create_directories(target);
  // The old file is what makes the pass ask before it writes the entry of that name.
  WriteFile(Out("b.txt"), "old");
  std::vector<WPARAM> positionsAtQuestion;
  answer = [&](const MessageBoxCall&) {
    // Copied at the moment of the question, so positions sent later do not count. The archive
    // stays below 65536 bytes, so no regular step can have sent this one.
    positionsAtQuestion = meterPositions;
    return IDYES;
  };
  UseArchiveBytes(BuildZip({{"a.bin", std::string(30000, 'a')}, {"b.txt", "new"}}).bytes);
  EXPECT_EQ(Run(), 0);
  // 14 full pieces of a.bin are counted: 28672 of 100000 bytes.
  EXPECT_EQ(positionsAtQuestion, std::vector<WPARAM>{28});
  EXPECT_EQ(sfx.bytesShown, 0u);
}

}  // namespace
