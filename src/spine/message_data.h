// The stub's own compressed data, generated at build time: the message table (texts 0 to
// 36 and the main dialog template as entry 37) and the password dialog template, each a
// raw DEFLATE stream.
#pragma once

#include <cstdint>

#include "format/sfx_format.h"

extern const uint16_t messageOffsets[MESSAGE_COUNT];
extern const uint8_t messageStream[];
extern const uint16_t messageStreamLength;
extern const uint8_t passwordTemplateStream[];
extern const uint16_t passwordTemplateLength;
