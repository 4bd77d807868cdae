// CRC-32 of the zip format over sfx.runningCrc; callers set the start and complement.
#pragma once

#include <cstdint>

void MakeCrcTable();
void UpdateCrc(const void* bytes, uint16_t count);
