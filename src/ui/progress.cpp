// The meter's part in the progress the pass reports (progress.h): the percentage of the
// archive's total written so far.
#include "ui/progress.h"

#include "spine/sfx_state.h"
#include "ui/ui.h"

uint16_t MeterPercent(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  // done * 100 / total, formed in 128 bits: sizes of zip64 entries reach past what a
  // 64-bit product can hold.
  __extension__ typedef unsigned __int128 Wide;
  return static_cast<uint16_t>(static_cast<Wide>(done) * 100 / total);
}

void ShowProgress() {
  if (sfx.meterShown)
    SendDlgItemMessage(sfx.mainDialog, IDC_METER, METER_SETPOS,
                       MeterPercent(sfx.bytesDone, StubTotalSize()), 0);
  InvalidateRect(GetDlgItem(sfx.mainDialog, IDC_METER), nullptr, FALSE);
}
