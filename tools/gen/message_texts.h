// The texts of the stub's message table (entries 0 to 36; entry 37 is the main dialog).
#pragma once

constexpr int MESSAGE_TEXT_COUNT = 37;

extern const char* const messageTexts[MESSAGE_TEXT_COUNT];
