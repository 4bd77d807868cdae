// CRC-32 of the zip format over sfx.runningCrc; callers set the start and complement.
#pragma once

#include <cstdint>

void MakeCrcTable();
void UpdateCrc(const void* bytes, uint16_t count);
// MakeCrcTable picks carry-less multiplication where the processor has it; this turns it
// off (false) or back on. Returns whether it is in use: the two give the same values.
bool UseCarrylessCrc(bool wanted);
