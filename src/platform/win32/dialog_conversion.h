// A 3.x dialog template, as parsed, in the 32-bit layout that the system's dialog manager
// takes: DWORD-aligned items, UTF-16 strings, class ordinals behind 0xFFFF.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/common/dialog_template.h"

std::vector<uint8_t> ConvertDialogTemplate(const DialogTemplate& dialog);
