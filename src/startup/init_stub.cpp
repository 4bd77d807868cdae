// InitStub: the start-up checks (placeholder until the stub's own data is in place).
#include "startup/startup.h"

void InitStub() {}
