// Throw: the far side of Catch (kernel.h).
#include "platform/kernel.h"

void Throw(CATCHBUF& point, int code) {
  (void)point;  // the innermost active Catch receives the signal
  throw UnwindSignal{code};
}
