// The listing pass: each entry's line as a pass would write it, and the summary after
// them. Names are those of the files on disk, relative to the target folder: converted
// and made safe exactly as the pass does it, and an entry that the pass passes over (a
// name with "..", one the system reads as a device) is not listed.
#include <cstring>

#include "extract/extract.h"
#include "spine/sfx_state.h"
#include "ui/ui.h"

namespace {

constexpr int LINE_SIZE = PATH_SIZE + 40;

const char summaryText[] = "%s file(s), %s bytes";

uint32_t listedFiles;
uint64_t listedBytes;

// value in decimal into out (at least 21 bytes), right-aligned in width columns.
void Decimal(uint64_t value, char* out, int width) {
  char digits[21];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  int at = 0;
  for (int pad = width - n; pad > 0; --pad) out[at++] = ' ';
  while (n) out[at++] = digits[--n];
  out[at] = 0;
}

// Two digits of value.
void TwoDigits(unsigned value, char* out) {
  out[0] = static_cast<char>('0' + value / 10 % 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

void ListEntry() {
  // The name relative to the target folder: built as the pass builds it, without the folder.
  char folder[sizeof sfx.targetFolder];
  lstrcpy(folder, sfx.targetFolder);
  sfx.targetFolder[0] = 0;
  bool listed = BuildOutputPath();
  lstrcpy(sfx.targetFolder, folder);
  if (!listed) return;
  OemToAnsi(sfx.entryName, sfx.entryNameAnsi);

  const LocalFileHeader& h = sfx.localHeader;
  char line[LINE_SIZE];
  Decimal(h.uncompressedSize, line, 10);
  // "  YYYY-MM-DD HH:MM  " from the entry's DOS date and time.
  char* at = line + std::strlen(line);
  std::memcpy(at, "  1980-00-00 00:00  ", 21);
  Decimal(1980 + (h.modDate >> 9), at + 2, 4);
  at[6] = '-';
  TwoDigits((h.modDate >> 5) & 15, at + 7);
  TwoDigits(h.modDate & 31, at + 10);
  TwoDigits(h.modTime >> 11, at + 13);
  TwoDigits((h.modTime >> 5) & 63, at + 16);
  lstrcpyn(at + 20, sfx.entryNameAnsi, LINE_SIZE - static_cast<int>(at + 20 - line));
  ReportLine(line);
  ++listedFiles;
  listedBytes += h.uncompressedSize;
}

void ListSummary() {
  char count[21], bytes[21], line[LINE_SIZE];
  Decimal(listedFiles, count, 0);
  Decimal(listedBytes, bytes, 0);
  wsprintfN(line, sizeof line, summaryText, count, bytes);
  ReportSummaryLine(line);
  listedFiles = 0;
  listedBytes = 0;
}
