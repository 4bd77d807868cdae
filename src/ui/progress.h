// What the extraction pass tells the main dialog as it goes: the entry it writes and how
// far it has come. The dialog decides how each is shown (the status line or the meter);
// the pass knows neither the controls nor their messages.
#pragma once

#include <cstdint>

// "Unzipping" and the file name of entryNameAnsi in the status line, while the meter is
// not shown (the meter draws the same text itself at its next repaint).
void ShowUnzipping();

// Brings the meter up to bytesDone of the archive's total: its new position when the
// meter is shown, and a repaint of the control asked for whether or not it is.
void ShowProgress();

// The meter position for done of total: the integer percentage, 0 when total is 0.
uint16_t MeterPercent(uint64_t done, uint64_t total);
