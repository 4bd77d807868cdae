// The installed test seam, if any.
#include "platform/seam.h"

namespace {
PlatformSeam* installed = nullptr;
}

void InstallSeam(PlatformSeam* seam) { installed = seam; }
PlatformSeam* CurrentSeam() { return installed; }
