// The one instance of the shared state and the program's fixed texts.
#include "startup/sfx_state.h"

SfxState sfx;

const char title[38] = "Ferrox Self-Extractor";
