// RunSetupRequest: what the setup file's own switches ask for in place of its dialog: the
// usage with what this file will do, the list of its entries, the test of every entry.
//
// These texts are the program's own and not the message table's: they name the switches
// of today's command lines, which the table's texts do not know.
#include "extract/extract.h"
#include "fileio/names.h"
#include "spine/exit_status.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"
#include "ui/ui.h"

namespace {

constexpr int LINE_SIZE = 400;

const char usageText[] =
    "Usage: %s [/AUTO [folder] | /NOAUTO] [--norun] [--list | --test | --help] [-- ARGUMENT...]";
const char unknownSwitchText[] = "%s: unknown switch %s";
const char folderText[] = "Unzips into: %s";
const char commandText[] = "Then runs: %s";
const char noCommandText[] = "Runs no command after unzipping.";
const char unattendedText[] = "Unattended: unzips at once, without waiting for the user.";
const char waitsText[] = "Waits for the user to press Unzip.";
const char switchesText[] =
    "  /AUTO [folder]  unzip at once (into folder, if given) and close\n"
    "  /NOAUTO         wait for the user even when unattended by default\n"
    "  --list          list the files and the command; unzip nothing\n"
    "  --test          unzip every file without writing it: check each one's CRC\n"
    "  --norun         unzip, but do not run the command\n"
    "  -- ARGUMENT...  pass the arguments on to the command\n"
    "  --help          show this text\n"
    "Switches may begin with /, - or --, in any case.";
const char testedText[] = "%d file(s) OK";

void Line(const char* format, const char* value) {
  char line[LINE_SIZE];
  wsprintfN(line, sizeof line, format, value);
  ReportSummaryLine(line);
}

// What a pass of this file would do: where, what it runs, whether it waits.
void DescribePass() {
  Line(folderText, sfx.targetFolder);
  if (sfx.command[0]) {
    char command[sizeof sfx.command];
    OemToAnsi(sfx.command, command);
    Line(commandText, command);
  } else {
    ReportSummaryLine(noCommandText);
  }
}

int ShowUsage(BOOL errors) {
  const char* name = PathFileName(sfx.selfPath);
  char line[LINE_SIZE];
  if (errors && ConsoleForReports(TRUE)) {
    wsprintfN(line, sizeof line, unknownSwitchText, name, sfx.badSwitch);
    WriteConsoleText(line, TRUE);
    WriteConsoleText("\n", TRUE);
    wsprintfN(line, sizeof line, usageText, name);
    WriteConsoleText(line, TRUE);
    WriteConsoleText("\n", TRUE);
    return EXIT_BAD_SWITCH;
  }
  BeginReport();
  if (errors) {
    wsprintfN(line, sizeof line, unknownSwitchText, name, sfx.badSwitch);
    ReportSummaryLine(line);
  }
  wsprintfN(line, sizeof line, usageText, name);
  ReportSummaryLine(line);
  if (!errors) {
    ReportSummaryLine("");
    DescribePass();
    ReportSummaryLine((StubHeader().flagsB & FLAG_B_AUTO) ? unattendedText : waitsText);
    ReportSummaryLine("");
    ReportSummaryLine(switchesText);
  }
  EndReport();
  return errors ? EXIT_BAD_SWITCH : EXIT_SUCCEEDED;
}

// One pass of the given kind over the archive; its result as RunExtraction gives it.
int RunPass(uint16_t kind) {
  sfx.passKind = kind;
  sfx.filesExtracted = 0;
  sfx.bytesDone = 0;
  sfx.bytesShown = 0;
  AnsiToOem(sfx.targetFolder, sfx.targetFolder);
  int result = RunExtraction();
  OemToAnsi(sfx.targetFolder, sfx.targetFolder);
  sfx.passKind = PASS_WRITES;
  return result;
}

int ListEntries() {
  BeginReport();
  int result = RunPass(PASS_LISTS);
  if (result == 0) {
    ListSummary();
    DescribePass();
  }
  EndReport();
  return result == 0 ? EXIT_SUCCEEDED : EXIT_FAILED;
}

int TestEntries() {
  // The password is asked for as a pass asks for it; without one nothing is tested.
  if (!AskPassword(nullptr)) return EXIT_FAILED;
  int result = RunPass(PASS_TESTS);
  // A failure was reported by its box, as in a pass; on a console it is said once more
  // where the report goes.
  if (result != 0) {
    if (ConsoleForReports(FALSE) && LastStopText()[0]) {
      WriteConsoleText(LastStopText(), FALSE);
      WriteConsoleText("\n", FALSE);
    }
    return EXIT_FAILED;
  }
  char line[LINE_SIZE];
  wsprintfN(line, sizeof line, testedText, static_cast<int>(sfx.filesExtracted));
  BeginReport();
  ReportSummaryLine(line);
  EndReport();
  return sfx.stopBoxShown ? EXIT_FAILED : EXIT_SUCCEEDED;
}

}  // namespace

int RunSetupRequest() {
  ResolveDefaultFolder();
  switch (sfx.setupRequest) {
    case SETUP_HELP:
      return ShowUsage(FALSE);
    case SETUP_LIST:
      return ListEntries();
    case SETUP_TEST:
      return TestEntries();
    default:
      return ShowUsage(TRUE);
  }
}
