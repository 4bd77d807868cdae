// The meter's part in the progress the pass reports (progress.h): the percentage of the
// archive's total written so far.
#include "ui/progress.h"

#include "spine/sfx_state.h"
#include "ui/ui.h"

uint16_t MeterPercent(uint32_t done, uint32_t total) {
  if (total == 0) return 0;
  return static_cast<uint16_t>(static_cast<uint64_t>(done) * 100 / total);
}

void ShowProgress() {
  if (sfx.meterShown)
    SendDlgItemMessage(sfx.mainDialog, IDC_METER, METER_SETPOS,
                       MeterPercent(sfx.bytesDone, StubHeader().totalSize), 0);
  InvalidateRect(GetDlgItem(sfx.mainDialog, IDC_METER), nullptr, FALSE);
}
