// The texts of the stub's message table (entries 0 to 36; entry 37 is the main dialog).
#pragma once

#include "format/sfx_format.h"

extern const char* const messageTexts[MESSAGE_TEXT_COUNT];
