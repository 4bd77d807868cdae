// The command line and the start-up options: the switches, the folder after /AUTO, the
// author's unattended default, the start-up text and the long-name question.
#include <cstring>
#include <string>

#include "spine/fatal.h"
#include "startup/startup.h"
#include "support/case_name.h"
#include "ui/ui_fixture.h"

namespace {

constexpr char kConfigured[] = "D:\\CONFIGURED";

struct ParseCase {
  const char* line;
  uint16_t autoBefore;
  uint16_t autoAfter;
  std::string folder;  // targetFolder afterwards
};

class ParseCommandLineTest : public StubTest, public ::testing::WithParamInterface<ParseCase> {};

// The keyword is found in any case, the folder is what follows it, and anything else
// leaves the configured state alone.
TEST_P(ParseCommandLineTest, SetsModeAndFolder) {
  const ParseCase& c = GetParam();
  std::strcpy(sfx.targetFolder, kConfigured);
  sfx.autoMode = c.autoBefore;
  std::string line = c.line;
  ParseCommandLine(line.data());
  EXPECT_EQ(sfx.autoMode, c.autoAfter);
  EXPECT_EQ(std::string(sfx.targetFolder), c.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{"/AUTO", 0, 1, kConfigured},
        ParseCase{"/auto", 0, 1, kConfigured},
        ParseCase{"-Auto", 0, 1, kConfigured},
        ParseCase{"/AUTO C:\\INSTALL", 0, 1, "C:\\INSTALL"},
        ParseCase{"/auto c:\\lower case", 0, 1, "c:\\lower case"},
        ParseCase{"/AUTO \"C:\\MY DIR\" x", 0, 1, "C:\\MY DIR"},
        ParseCase{"/AUTO C:\\MY DIR", 0, 1, "C:\\MY DIR"},
        ParseCase{"/AUTO \"C:\\NO END", 0, 1, "C:\\NO END"},
        ParseCase{"/AUTO    ", 0, 1, kConfigured},
        // Bit 5 is cleared in the whole first word: ':' becomes 1A hex.
        ParseCase{"/AUTOC:\\x", 0, 1, "C\x1A\\X"},
        ParseCase{"/NOAUTO C:\\X", 1, 0, kConfigured},
        ParseCase{"-noautox", 1, 0, kConfigured},
        // The dash inside the folder is the switch character: "DIR /AUTO" is no keyword.
        ParseCase{"C:\\MY-DIR /AUTO", 0, 0, kConfigured},
        ParseCase{"/AUT", 0, 0, kConfigured},
        ParseCase{"/SETUP C:\\X", 1, 1, kConfigured},
        ParseCase{"C:\\X", 0, 0, kConfigured},
        ParseCase{"", 1, 1, kConfigured}),
    [](const auto& info) { return SpelledName(info.param.line, "empty_line"); });

// A folder longer than the field is cut to 261 characters instead of running past it.
TEST_F(StubTest, FolderLongerThanTheFieldIsCut) {
  std::string line = "/AUTO " + std::string(400, 'f');
  ParseCommandLine(line.data());
  EXPECT_EQ(std::string(sfx.targetFolder), std::string(261, 'f'));
}

struct OptionsCase {
  uint8_t flagsA, flagsB;
  const char* line;
  uint16_t autoMode, overwriteAll, askPassword;
  std::string folder;
};

class StartupOptionsTest : public StubTest, public ::testing::WithParamInterface<OptionsCase> {};

// The author's unattended default with the overwrite flag sends the files to the TEMP
// folder, dropping both the configured folder and one named with /AUTO.
TEST_P(StartupOptionsTest, FlagsAndCommandLine) {
  const OptionsCase& c = GetParam();
  SetFlags(c.flagsA, c.flagsB);
  std::strcpy(sfx.targetFolder, kConfigured);
  std::string line = c.line;
  EXPECT_EQ(ApplyStartupOptions(line.data()), 1);
  EXPECT_EQ(sfx.autoMode, c.autoMode);
  EXPECT_EQ(sfx.overwriteAll, c.overwriteAll);
  EXPECT_EQ(sfx.askPassword, c.askPassword);
  EXPECT_EQ(std::string(sfx.targetFolder), c.folder);
  EXPECT_TRUE(seam->messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, StartupOptionsTest,
    ::testing::Values(
        OptionsCase{0x00, 0x00, "", 0, 0, 0, kConfigured},
        OptionsCase{0x00, 0x01, "", 0, 0, 1, kConfigured},
        OptionsCase{0x00, 0x02, "", 1, 0, 0, kConfigured},
        OptionsCase{0x02, 0x02, "", 1, 1, 0, ""},
        OptionsCase{0x02, 0x02, "/AUTO C:\\X", 1, 1, 0, ""},
        OptionsCase{0x02, 0x02, "/NOAUTO", 0, 1, 0, kConfigured},
        OptionsCase{0x02, 0x00, "/AUTO C:\\X", 1, 1, 0, "C:\\X"},
        OptionsCase{0x00, 0x02, "/AUTO C:\\X", 1, 0, 0, "C:\\X"}),
    [](const auto& info) {
      char flags[32];
      std::snprintf(flags, sizeof flags, "flagsA_%02X_flagsB_%02X_", info.param.flagsA, info.param.flagsB);
      return flags + SpelledName(info.param.line, "no_arguments");
    });

char* IntroBlock(const char* text) {
  char* block = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, 514));
  std::strcpy(block, text);
  return block;
}

// The start-up text comes first, plain and without owner, even in an unattended run,
// and its block is released after it.
TEST_F(StubTest, StartupTextShownBeforeTheLongNameQuestion) {
  SetFlags(0x08, 0x02);
  seam.NoLongNames();
  sfx.introText = IntroBlock("Welcome to the sample.");
  seam->answerMessageBox = [](const MessageBoxCall&) { return IDYES; };
  std::string line = "/AUTO";
  EXPECT_EQ(ApplyStartupOptions(line.data()), 1);
  ASSERT_EQ(seam->messageBoxes.size(), 2u);
  const MessageBoxCall& intro = seam->messageBoxes[0];
  EXPECT_EQ(intro.text, "Welcome to the sample.");
  EXPECT_EQ(intro.caption, "Ferrox Self-Extractor");
  EXPECT_EQ(intro.style, MB_OK);
  EXPECT_EQ(intro.owner, nullptr);
  EXPECT_EQ(seam->messageBoxes[1].text, MessageText(MSG_NO_LONG_NAMES));
  EXPECT_EQ(sfx.introText, nullptr);
}

struct LongNameCase {
  bool longNames;
  uint8_t flagsA;
  int answer;
  size_t boxes;
  uint16_t result;
};

class LongNameQuestionTest : public StubTest,
                             public ::testing::WithParamInterface<LongNameCase> {};

// Only a system without long names and an archive that asks for it get the question; any
// answer but Yes ends the program.
TEST_P(LongNameQuestionTest, AskedOnlyWithoutLongNames) {
  const LongNameCase& c = GetParam();
  SetFlags(c.flagsA, 0);
  if (!c.longNames) seam.NoLongNames();
  seam->answerMessageBox = [&](const MessageBoxCall&) { return c.answer; };
  std::string line;
  EXPECT_EQ(ApplyStartupOptions(line.data()), c.result);
  ASSERT_EQ(seam->messageBoxes.size(), c.boxes);
  if (c.boxes) {
    EXPECT_EQ(seam->messageBoxes[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(seam->messageBoxes[0].owner, nullptr);
    EXPECT_NE(seam->messageBoxes[0].text.find("Continue anyway?"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, LongNameQuestionTest,
                         ::testing::Values(LongNameCase{false, 0x08, IDYES, 1, 1},
                                           LongNameCase{false, 0x08, IDNO, 1, 0},
                                           LongNameCase{false, 0x00, IDNO, 0, 1},
                                           LongNameCase{true, 0x08, IDNO, 0, 1}),
                         [](const auto& info) {
                           return std::string(info.param.longNames ? "long_names" : "no_long_names") +
                                  (info.param.flagsA & 0x08 ? "_warning_wanted" : "_no_warning_wanted") +
                                  (info.param.answer == IDYES ? "_answer_yes" : "_answer_no");
                         });

}  // namespace
