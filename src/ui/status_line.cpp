// The status text ("Unzipping" and the file being written) and the meter timer's rule,
// which lets the meter replace the status line only for a pass that is long enough.
#include "fileio/names.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "ui/ui.h"

namespace {

constexpr int STATUS_TEXT_SIZE = 290;

}  // namespace

void FormatUnzipping(char* buffer, size_t size) {
  wsprintfN(buffer, size, MessageText(MSG_UNZIPPING), PathFileName(sfx.entryNameAnsi));
}

void ShowUnzipping() {
  char text[STATUS_TEXT_SIZE];
  FormatUnzipping(text, sizeof text);
  if (sfx.meterShown) return;
  SetDlgItemText(sfx.mainDialog, IDC_STATUS_LINE, text);
  InvalidateRect(GetDlgItem(sfx.mainDialog, IDC_STATUS_LINE), nullptr, FALSE);
}

// Half a second into a pass: a pass that has not yet written a third of the total gets
// the meter. While a message box or the password dialog is open over the dialog the
// timer keeps running and decides at a later tick.
void MeterTimer(HWND dialog) {
  if (GetLastActivePopup(dialog) != dialog) return;
  if (sfx.meterTimer) KillTimer(dialog, METER_TIMER_ID);
  sfx.meterTimer = 0;

  HWND meter = GetDlgItem(dialog, IDC_METER);
  if (!meter || !sfx.extracting) return;
  if (sfx.bytesDone >= StubTotalSize() / 3) return;

  HWND status = GetDlgItem(dialog, IDC_STATUS_LINE);
  if (status) ShowWindow(status, SW_HIDE);
  sfx.meterShown = 1;
  ShowWindow(meter, SW_SHOW);
  InvalidateRect(meter, nullptr, FALSE);
}
