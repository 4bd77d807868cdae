// The meter control's messages and painting, the status text, and the timer rule that
// decides whether a pass shows the meter.
#include <cstring>
#include <filesystem>
#include <string>

#include "spine/fatal.h"
#include "support/case_name.h"
#include "ui/dialog_harness.h"
#include "ui/ui.h"

namespace {

class MeterTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    meter = CreateWindow("meter", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 24, nullptr, nullptr,
                         sfx.instance, nullptr);
    ASSERT_NE(meter, nullptr);
    GetClientRect(meter, &client);
  }
  void TearDown() override {
    DestroyWindow(meter);
    DialogTest::TearDown();
  }
  HWND meter = nullptr;
  RECT client{};
};

// The meter's position for the bytes written: the integer share of the total, formed
// without overflow.
TEST(MeterPercent, IsTheTruncatedShareWithoutOverflow) {
  struct Row {
    uint32_t done, total;
    uint16_t percent;
  };
  for (Row r : {Row{65536, 1000000, 6}, Row{131072, 1000000, 13}, Row{999999, 1000000, 99},
                Row{1000000, 1000000, 100}, Row{0xFFFFFFFF, 0xFFFFFFFF, 100},
                Row{0x80000000, 0xFFFFFFFF, 50}, Row{12345, 0, 0}})
    EXPECT_EQ(MeterPercent(r.done, r.total), r.percent) << r.done << " of " << r.total;
}

// A new meter holds 50 of 100 and paints its left half filled.
TEST_F(MeterTest, StartsHalfFull) {
  EXPECT_EQ(SendMessage(meter, METER_GETRANGE, 0, 0), 100);
  EXPECT_EQ(SendMessage(meter, METER_GETPOS, 0, 0), 50);
  seam->textOuts.clear();
  InvalidateRect(meter, nullptr, FALSE);
  UpdateWindow(meter);
  ASSERT_EQ(seam->textOuts.size(), 2u);
  const TextOutCall& left = seam->textOuts[seam->textOuts.size() - 2];
  EXPECT_EQ(left.rect.right, client.right / 2);
  EXPECT_EQ(SendMessage(meter, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

struct PaintCase {
  uint16_t range, position;
  int num, den;  // the filled part is width * num / den
};

class MeterPaintTest : public MeterTest, public ::testing::WithParamInterface<PaintCase> {};

// Each change repaints at once with two opaque outputs: the filled part in the highlight
// colours, the rest inverted, the same text centred across the whole meter.
TEST_P(MeterPaintTest, FillsFromTheLeft) {
  const PaintCase& c = GetParam();
  std::strcpy(sfx.entryNameAnsi, "/out/sub/file name.txt");
  SendMessage(meter, METER_SETRANGE, c.range, 0);
  seam->textOuts.clear();
  int objects = seam->gdiObjects;
  SendMessage(meter, METER_SETPOS, c.position, 0);
  ASSERT_EQ(seam->textOuts.size(), 2u);
  EXPECT_EQ(seam->gdiObjects, objects) << "a font or device context was left behind";

  int width = client.right, height = client.bottom;
  int fill = width * c.num / c.den;
  const TextOutCall& filled = seam->textOuts[0];
  const TextOutCall& rest = seam->textOuts[1];
  EXPECT_EQ(filled.rect.left, 0);
  EXPECT_EQ(filled.rect.right, fill);
  EXPECT_EQ(rest.rect.left, fill);
  EXPECT_EQ(rest.rect.right, width);
  for (const TextOutCall* out : {&filled, &rest}) {
    EXPECT_EQ(out->rect.top, 0);
    EXPECT_EQ(out->rect.bottom, height);
    EXPECT_EQ(out->x, width / 2);
    EXPECT_EQ(out->align, TA_CENTER | TA_TOP);
    EXPECT_EQ(out->options, ETO_OPAQUE | ETO_CLIPPED);
    EXPECT_EQ(out->text, "Unzipping file name.txt");
  }
  EXPECT_EQ(filled.backColour, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(filled.textColour, GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(rest.backColour, GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(rest.textColour, GetSysColor(COLOR_HIGHLIGHT));
}

INSTANTIATE_TEST_SUITE_P(Positions, MeterPaintTest,
                         ::testing::Values(PaintCase{100, 50, 1, 2}, PaintCase{100, 0, 0, 1},
                                           PaintCase{100, 100, 1, 1}, PaintCase{3, 1, 1, 3},
                                           PaintCase{100, 150, 3, 2},  // past the end
                                           PaintCase{0, 40, 0, 1}),    // no range: empty
                         [](const auto& info) {
                           return "range_" + std::to_string(info.param.range) + "_position_" +
                                  std::to_string(info.param.position);
                         });

// Without the meter font the text is drawn in the context's own, and nothing is deleted
// that was not made.
TEST_F(MeterTest, PaintsWithoutItsFont) {
  seam->fontsAvailable = false;
  seam->textOuts.clear();
  int objects = seam->gdiObjects;
  SendMessage(meter, METER_SETPOS, 10, 0);
  EXPECT_EQ(seam->textOuts.size(), 2u);
  EXPECT_EQ(seam->gdiObjects, objects);
}

struct TextCase {
  std::string entry;
  std::string expected;
};

class UnzippingTextTest : public StubTest, public ::testing::WithParamInterface<TextCase> {};

// The file name alone follows "Unzipping "; the meter's 100-byte buffer cuts a long one.
TEST_P(UnzippingTextTest, NamesTheFile) {
  const TextCase& c = GetParam();
  std::strcpy(sfx.entryNameAnsi, c.entry.c_str());
  char text[100];
  FormatUnzipping(text, sizeof text);
  EXPECT_EQ(std::string(text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnzippingTextTest,
    ::testing::Values(TextCase{"", "Unzipping "}, TextCase{"/out/a&b.txt", "Unzipping a&b.txt"},
                      TextCase{"/out/" + std::string(150, 'n'),
                               "Unzipping " + std::string(89, 'n')}),
    [](const auto& info) {
      const std::string& entry = info.param.entry;
      if (entry.size() > 100) return std::string("name_longer_than_the_buffer");
      return SpelledName(entry, "no_name");
    });

struct TimerCase {
  const char* name;
  bool timers;        // SetTimer can give one
  uint32_t total;     // the header's total size, 0 for the real sum
  int advanceAt;      // the clock passes 500 ms: -1 never, else once bytesDone >= this
  bool meterShown;
};

class MeterTimerTest : public DialogTest, public ::testing::WithParamInterface<TimerCase> {};

// Half a second in, a pass that has written less than a third of the total gets the
// meter; a shorter pass, or one further along, keeps the status line.
TEST_P(MeterTimerTest, DecidesOnTheMeter) {
  const TimerCase& c = GetParam();
  UseZip({{"sub/big.bin", std::string(300000, 'x')}}, "-0");
  if (c.total) SetHeaderField(&SfxHeader::totalSize, c.total == 1 ? 0 : c.total);
  seam->timersAvailable = c.timers;
  sfx.autoMode = 1;
  std::string status;
  bool meterVisible = false;
  onWrite = [&] {
    if (status.empty()) status = ItemText(sfx.mainDialog, IDC_STATUS_LINE);
    if (c.advanceAt >= 0 && sfx.bytesDone >= static_cast<uint32_t>(c.advanceAt)) *seam->clock = 600;
    meterVisible = meterVisible || IsWindowVisible(GetDlgItem(sfx.mainDialog, IDC_METER));
  };
  RunMainDialog();
  EXPECT_EQ(ReadFile(target() + "/sub/big.bin").size(), 300000u);
  EXPECT_EQ(sfx.meterShown, c.meterShown ? 1 : 0);
  EXPECT_EQ(meterVisible, c.meterShown);
  EXPECT_EQ(sfx.meterTimer, 0);
  if (!c.meterShown) {
    EXPECT_EQ(status, "Unzipping big.bin");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, MeterTimerTest,
    ::testing::Values(TimerCase{"short_pass", true, 0, -1, false},
                      TimerCase{"long_pass", true, 0, 0, true},
                      TimerCase{"past_a_third", true, 0, 150000, false},
                      TimerCase{"zero_total", true, 1, 0, false},
                      TimerCase{"no_timer", false, 0, -1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// While the overwrite question is open the timer fires without effect; once it is
// answered the rule applies to the progress of that moment.
TEST_F(DialogTest, TimerWaitsForTheOverwriteQuestion) {
  UseZip({{"a.txt", "alpha"}, {"big.bin", std::string(300000, 'x')}}, "-0");
  std::filesystem::create_directories(target());
  WriteFile(target() + "/a.txt", "old");
  sfx.autoMode = 1;
  seam->answerMessageBox = nullptr;  // the boxes are real windows over the dialog
  std::vector<uint16_t> shownWhileOpen;
  steps.push_back([&](HWND) { *seam->clock = 600; });
  steps.push_back([&](HWND box) {
    shownWhileOpen.push_back(sfx.meterShown);
    EXPECT_NE(sfx.meterTimer, 0) << "the timer stopped while the question was open";
    EXPECT_EQ(GetLastActivePopup(sfx.mainDialog), box);
    *seam->clock = 1200;
  });
  steps.push_back([&](HWND box) {
    shownWhileOpen.push_back(sfx.meterShown);
    *seam->clock = 2000;
    PostMessage(box, WM_COMMAND, IDYES, 0);
  });
  RunMainDialog();
  ASSERT_GE(stepsRun, 3u);
  ASSERT_FALSE(seam->messageBoxes.empty());
  EXPECT_NE(seam->messageBoxes[0].text.find("already exists"), std::string::npos);
  EXPECT_EQ(shownWhileOpen, (std::vector<uint16_t>{0, 0}));
  EXPECT_EQ(sfx.meterShown, 1);
  EXPECT_EQ(ReadFile(target() + "/a.txt"), "alpha");
}

}  // namespace
