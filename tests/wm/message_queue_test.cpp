// The message queue: posting and peeking, character translation, WM_PAINT for invalid
// windows, UpdateWindow, timers on the virtual clock, window words and texts.
#include <gtest/gtest.h>

#include "platform/wm/driver.h"
#include "support/scripted_user.h"

namespace {

// The window procedure is a plain function with no test object to write to, so what it receives is
// kept in this global. It outlives each test, which is why SetUp assigns a fresh one.
struct Seen {
  std::vector<UINT> messages;
  int paints = 0;
} seen;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    ++seen.paints;
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    EndPaint(hwnd, &paint);
    return 0;
  }
  // Only timers, characters and messages from WM_USER up are recorded. Creation messages, key
  // presses and WM_SYSCHAR pass to DefWindowProc unrecorded, so this list can be shorter than what
  // Drain returns for the same input.
  if (message >= WM_USER || message == WM_TIMER || message == WM_CHAR) seen.messages.push_back(message);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class QueueTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    seen = Seen{};
    WNDCLASS probe{};
    probe.lpfnWndProc = RecordingProc;
    probe.lpszClassName = "QueueProbe";
    // Room for two 16-bit window words, at offsets 0 and 2.
    probe.cbWndExtra = 4;
    RegisterClass(&probe);
  }
  // The default style is visible, so a new window starts out with a paint due. Tests that want an
  // empty queue pass WS_POPUP alone.
  HWND Make(DWORD style = WS_POPUP | WS_VISIBLE) {
    return CreateWindow("QueueProbe", "", style, 0, 0, 60, 20, nullptr, nullptr, nullptr, nullptr);
  }
  // Takes everything that is waiting; returns the messages in order.
  std::vector<UINT> Drain(HWND filter = nullptr) {
    std::vector<UINT> taken;
    MSG msg;
    // PeekMessage does not wait, so the loop ends once nothing is due. The cap of 100 ends it too
    // if a message keeps coming back, and it is tested first so that no further message is removed
    // and lost.
    while (taken.size() < 100 && PeekMessage(&msg, filter, 0, 0, PM_REMOVE)) {
      taken.push_back(msg.message);
      // The character message made here is queued and taken by a later pass, so it appears in the
      // result after its key-down.
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    return taken;
  }
};

TEST_F(QueueTest, PostedMessagesComeFirstInOrderThenPaint) {
  HWND window = Make();
  PostMessage(window, WM_USER + 1, 0, 0);
  PostMessage(window, WM_USER + 2, 0, 0);
  // The new window needs painting, but the posted messages come first.
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_PAINT}));
  EXPECT_EQ(seen.paints, 1);
  EXPECT_TRUE(Drain().empty());  // painted once, valid now
}

TEST_F(QueueTest, PeekFiltersByWindowAndRangeAndCanLeaveTheMessage) {
  HWND a = Make(WS_POPUP), b = Make(WS_POPUP);
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(b, WM_USER + 2, 0, 0);
  PostMessage(a, WM_USER + 3, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2);
  // With both ends of the range equal, only this message matches, and the older one for the same
  // window is skipped but stays queued.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, a);
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
}

TEST_F(QueueTest, MessagesOfADestroyedWindowAreGone) {
  HWND window = Make(WS_POPUP);
  PostMessage(window, WM_USER, 0, 0);
  SetTimer(window, 1, 10, nullptr);
  DestroyWindow(window);
  // The timer was set for 10 ms, so it would be due by now if it had outlived its window.
  AdvanceClock(seam, 50);
  EXPECT_TRUE(Drain().empty());
  EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 0);
}

TEST_F(QueueTest, TranslateMakesCharactersOfPrintableKeysOnly) {
  HWND window = Make();
  Drain();  // the first paint
  // The letter gives three messages, the arrow key two because its character is 0, and the third
  // key, sent with the flag that makes it a system key, three again: eight in all.
  WmKeyInput('A', 'a', false, false);
  WmKeyInput(VK_LEFT, 0, false, false);
  WmKeyInput('X', 'x', true, false);
  EXPECT_EQ(Drain(), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_KEYUP,
                                        WM_SYSKEYDOWN, WM_SYSCHAR, WM_KEYUP}));
  EXPECT_EQ(seen.messages, std::vector<UINT>{WM_CHAR});
  (void)window;
}

// Never calls BeginPaint, so the window is not validated by its own procedure. If the paint
// request were repeated, Drain would return 100 entries instead of one.
LRESULT IdleProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

TEST_F(QueueTest, WindowThatDoesNotPaintGetsOneWmPaint) {
  WNDCLASS lazy{};
  lazy.lpfnWndProc = IdleProc;
  lazy.lpszClassName = "Lazy";
  RegisterClass(&lazy);
  CreateWindow("Lazy", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
               nullptr);
  EXPECT_EQ(Drain(), std::vector<UINT>{WM_PAINT});
}

TEST_F(QueueTest, HiddenWindowsAreNotPaintedUntilShown) {
  HWND window = Make(WS_POPUP);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(seen.paints, 0);
  ShowWindow(window, SW_SHOW);
  EXPECT_EQ(Drain(), std::vector<UINT>{WM_PAINT});
}

TEST_F(QueueTest, UpdateWindowPaintsBeforeItReturnsAndOnlyWhenInvalid) {
  HWND window = Make();
  UpdateWindow(window);
  EXPECT_EQ(seen.paints, 1);
  UpdateWindow(window);
  EXPECT_EQ(seen.paints, 1);
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_EQ(seen.paints, 2);
  // UpdateWindow calls the procedure directly, so none of the paints leaves a message behind.
  EXPECT_TRUE(Drain().empty());
}

TEST_F(QueueTest, TimersFireOnTheVirtualClock) {
  HWND window = Make(WS_POPUP);
  EXPECT_EQ(SetTimer(window, 69, 500, nullptr), 69u);
  AdvanceClock(seam, 499);
  EXPECT_TRUE(Drain().empty());
  AdvanceClock(seam, 1);
  EXPECT_EQ(Drain(), std::vector<UINT>{WM_TIMER});
  EXPECT_TRUE(Drain().empty());  // due again 500 ms after it was taken
  AdvanceClock(seam, 500);
  EXPECT_EQ(Drain(), std::vector<UINT>{WM_TIMER});
  EXPECT_TRUE(KillTimer(window, 69));
  EXPECT_FALSE(KillTimer(window, 69));
  AdvanceClock(seam, 5000);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(seen.messages, (std::vector<UINT>{WM_TIMER, WM_TIMER}));
}

TEST_F(QueueTest, TimerKilledAfterItsMessageWasTakenIsNotDelivered) {
  HWND window = Make(WS_POPUP);
  SetTimer(window, 3, 10, nullptr);
  AdvanceClock(seam, 10);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(msg.message, WM_TIMER);
  KillTimer(window, 3);
  // The message is already out of the queue, so the check that the timer still exists has to
  // happen at dispatch.
  DispatchMessage(&msg);
  EXPECT_TRUE(seen.messages.empty());
}

TEST_F(QueueTest, NoTimerWhenTheSystemHasNone) {
  seam.timersAvailable = false;
  EXPECT_EQ(SetTimer(Make(WS_POPUP), 69, 500, nullptr), 0u);
}

TEST_F(QueueTest, ModalLoopWaitsForTheTimerWhileTheClockMoves) {
  // A dialog loop dispatches timers of other windows, as the main dialog's loop does for
  // its own timer while a box is open.
  HWND window = Make(WS_POPUP);
  SetTimer(window, 7, 500, nullptr);
  ScriptedUser user(seam);
  user.Then([&](HWND) { AdvanceClock(seam, 250); })
      .Then([&](HWND) {
        EXPECT_TRUE(seen.messages.empty());
        AdvanceClock(seam, 250);
      })
      .Then([](HWND) { SendKey(VK_RETURN); });
  // Nothing drains the queue afterwards, so the recorded timer can only have been dispatched by
  // the box's own loop, once the two steps of 250 ms reach 500.
  MessageBox(window, "wait", "", MB_OK);
  EXPECT_EQ(seen.messages, std::vector<UINT>{WM_TIMER});
}

TEST_F(QueueTest, WindowWordsAreSixteenBitsInTheExtraBytes) {
  HWND window = Make(WS_POPUP);
  EXPECT_EQ(GetWindowWord(window, 0), 0);
  EXPECT_EQ(SetWindowWord(window, 0, 100), 0);
  EXPECT_EQ(SetWindowWord(window, 2, 0xBEEF), 0);
  // The setter returns the previous word, here the 100 stored two lines earlier.
  EXPECT_EQ(SetWindowWord(window, 0, 50), 100);
  EXPECT_EQ(GetWindowWord(window, 0), 50);
  EXPECT_EQ(GetWindowWord(window, 2), 0xBEEF);
  // A word at offset 3 would need bytes 3 and 4, and the last extra byte is 3.
  EXPECT_EQ(GetWindowWord(window, 3), 0);  // past the 4 extra bytes
  EXPECT_EQ(SetWindowWord(window, 4, 1), 0);
}

TEST_F(QueueTest, WindowTextIsCutToTheBuffer) {
  HWND window = Make(WS_POPUP);
  SetWindowText(window, "Ferrox");
  char buffer[4];
  // Four bytes hold three characters and the NUL, and the returned length leaves out the NUL.
  EXPECT_EQ(GetWindowText(window, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "Fer");
}

TEST_F(QueueTest, ControlsAreFoundByIdInTheirOwnParentWhileTheyLive) {
  HWND a = Make(WS_POPUP), b = Make(WS_POPUP);
  auto child = [](HWND parent, int id) {
    return CreateWindow("QueueProbe", "", WS_CHILD, 0, 0, 5, 5, parent,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  };
  HWND a7 = child(a, 7), b7 = child(b, 7), a8 = child(a, 8);
  EXPECT_EQ(GetDlgItem(a, 7), a7);
  EXPECT_EQ(GetDlgItem(b, 7), b7);
  EXPECT_EQ(GetDlgItem(a, 7), a7);
  EXPECT_EQ(GetDlgItem(a, 8), a8);
  EXPECT_EQ(GetDlgItem(b, 8), nullptr);
  // A control made later with the same id does not answer while the first lives.
  HWND later = child(a, 7);
  EXPECT_EQ(GetDlgItem(a, 7), a7);
  DestroyWindow(a7);
  EXPECT_EQ(GetDlgItem(a, 7), later);
  EXPECT_EQ(GetDlgItem(a7, 7), nullptr);
}

// A front end without a screen (batch) is told of no change: nothing is painted for it,
// neither from the queue nor by UpdateWindow, until one that shows the windows starts. A
// test's seam records what is painted, so a window is painted for it all the same.
TEST_F(QueueTest, NothingIsPaintedForAFrontEndWithoutAScreen) {
  static const WmDriver screenless = {.name = "screenless"};
  static const WmDriver screen = {.name = "screen", .windowChanged = [](HWND) {}};
  HWND window = Make();
  SetFrontEnd(&screenless);
  InstallSeam(nullptr);
  UpdateWindow(window);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(seen.paints, 0);
  SetFrontEnd(&screen);
  EXPECT_EQ(Drain(), std::vector<UINT>{WM_PAINT});
  SetFrontEnd(&screenless);
  InvalidateRect(window, nullptr, FALSE);
  InstallSeam(&seam);
  UpdateWindow(window);
  EXPECT_EQ(seen.paints, 2);
  SetFrontEnd(nullptr);
}

// A pass peeks after every piece it writes, and the front end hands over a key only when
// it is asked (poll). A key pressed at any moment is seen by every peek that starts once
// WM_INPUT_LOOK_MS of the system's clock have passed since the press, if not sooner.
struct Keyboard {
  bool pressed = false;
  bool delivered = false;
} keyboard;

TEST_F(QueueTest, KeyPressedDuringAPassIsSeenWithinTheLookBound) {
  static const WmDriver driver = {
      .name = "keyboard",
      .poll = [] {
        if (!keyboard.pressed || keyboard.delivered) return;
        keyboard.delivered = true;
        WmKeyInput('X', 'x', false, false);
      },
  };
  struct Restore {
    ~Restore() { SetFrontEnd(nullptr); }
  } restore;
  Make();
  Drain();
  SetFrontEnd(&driver);
  MSG msg;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    keyboard = Keyboard{};
    for (int piece = 0; piece < 200 * round; ++piece)
      ASSERT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    keyboard.pressed = true;
    long long pressedAt = WmClockMs();
    for (;;) {
      long long now = WmClockMs();
      if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) break;
      ASSERT_LT(now - pressedAt, WM_INPUT_LOOK_MS) << "a peek after the bound missed the key";
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('X'));
    Drain();  // its character and its release
  }
}

}  // namespace
