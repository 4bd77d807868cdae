// The cleanup journal on Windows: not kept yet. A file made with --cleanup keeps its files
// on Windows; the Linux stubs remove them once the command has ended.
#include "platform/kernel.h"

void RecordMadeForCleanup() {}
