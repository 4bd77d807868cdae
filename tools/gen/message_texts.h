// The texts of the stub's message table (entries 0 to 36; entry 37 is the main dialog).
#pragma once

#include "format/sfx_format.h"

// A text and the name of its index in the generated header (MSG_...).
struct MessageEntry {
  const char* name;
  const char* text;
};

extern const MessageEntry messageTexts[MESSAGE_TEXT_COUNT];

// The name of entry 37, the main dialog template.
inline constexpr const char MAIN_TEMPLATE_NAME[] = "MSG_MAIN_TEMPLATE";
