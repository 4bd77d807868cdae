// The report of the setup file's own switches: the help, the list of entries, the test's
// result. On a console every line goes out as it comes, however many there are. In a
// message box the first lines are kept and the rest only counted, so that the box fits
// the screen and the memory stays two fixed blocks; the summary lines after them (the
// count, the command) are always kept.
#include "spine/sfx_state.h"
#include "ui/ui.h"

namespace {

constexpr int BOX_LINES = 20;
constexpr int LINES_SIZE = 3072;
constexpr int SUMMARY_SIZE = 1024;
constexpr int MORE_SIZE = 64;

const char moreLinesText[] = "... and %d more";

BOOL toConsole;
char* boxText;  // LINES_SIZE + MORE_SIZE + SUMMARY_SIZE bytes for the box, or null
int boxLength;
int boxLines;
uint32_t moreLines;  // lines that the box leaves out
char* summaryText;   // inside boxText's block, behind the lines' part
int summaryLength;

// Appends line to text (of size bytes, length used) on a line of its own; false when it
// does not fit.
bool Append(char* text, int& length, int size, const char* line) {
  int add = lstrlen(line);
  if (length + add + 2 > size) return false;
  if (length) text[length++] = '\n';
  lstrcpy(text + length, line);
  length += add;
  return true;
}

}  // namespace

void BeginReport() {
  toConsole = ConsoleForReports(FALSE);
  boxLength = boxLines = summaryLength = 0;
  moreLines = 0;
  boxText = toConsole ? nullptr
                      : static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, LINES_SIZE + MORE_SIZE + SUMMARY_SIZE));
  summaryText = boxText ? boxText + LINES_SIZE + MORE_SIZE : nullptr;
}

void ReportLine(const char* line) {
  if (toConsole) {
    WriteConsoleText(line, FALSE);
    WriteConsoleText("\n", FALSE);
    return;
  }
  if (!boxText || boxLines == BOX_LINES || !Append(boxText, boxLength, LINES_SIZE, line)) {
    ++moreLines;
    return;
  }
  ++boxLines;
}

void ReportSummaryLine(const char* line) {
  if (toConsole || !boxText) {
    ReportLine(line);
    return;
  }
  Append(summaryText, summaryLength, SUMMARY_SIZE, line);
}

void EndReport() {
  if (toConsole || !boxText) return;
  if (moreLines) {
    char more[MORE_SIZE];
    wsprintfN(more, sizeof more, moreLinesText, static_cast<int>(moreLines));
    Append(boxText, boxLength, LINES_SIZE + MORE_SIZE, more);
  }
  if (summaryLength) {
    // The summary moves up behind the lines.
    char* to = boxText + boxLength;
    if (boxLength) *to++ = '\n';
    for (int i = 0; i <= summaryLength; ++i) to[i] = summaryText[i];
  }
  MessageBox(nullptr, boxText, title, MB_OK);
  boxText = static_cast<char*>(LocalFree(boxText));
}
