// ApplyUnixMode on Windows: files have no Unix modes here, so an entry's execute bits and
// its being a link are left aside; the file written for it stays as it is.
#include "platform/kernel.h"

void ApplyUnixMode(const char* oemPath, WORD mode) {
  (void)oemPath, (void)mode;
}
