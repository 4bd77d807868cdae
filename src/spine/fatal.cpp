// ShowFatal and the fixed reports built on it.
#include "spine/fatal.h"

#include "spine/message_data.h"
#include "spine/sfx_state.h"

const char headerCorruptText[] =
    "Ferrox Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
const char noMemoryText[] = "no memory for resources";

namespace {

char lastStopText[MESSAGE_BUFFER_SIZE];

}  // namespace

const char* LastStopText() { return lastStopText; }

void ShowFatal(const char* text) {
  sfx.stopBoxShown = 1;
  lstrcpyn(lastStopText, text, sizeof lastStopText);
  MessageBox(sfx.mainDialog, text, title, MB_ICONSTOP);
  Throw(sfx.unwindPoint, 2);
}

void ShowHeaderCorrupt() { ShowFatal(headerCorruptText); }

void ShowReadError() {
  wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_READ_ERROR), sfx.selfPath);
  ShowFatal(sfx.messageBuffer);
}

// A call is shorter than the two loads and the addition at each of the many places that
// ask for a text.
[[gnu::noinline]] const char* MessageText(int n) { return sfx.messageBlock + messageOffsets[n]; }
