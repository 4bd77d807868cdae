// HoldSecrets on Windows: a crash brings up no report that could carry memory away.
#include "platform/kernel.h"
#include "platform/win32/win_api.h"

void HoldSecrets() {
  constexpr unsigned SEM_NOGPFAULTERRORBOX = 0x0002;
  w32::SetErrorMode(w32::SetErrorMode(0) | SEM_NOGPFAULTERRORBOX);
}
