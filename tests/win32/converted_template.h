// A 3.x dialog template in the 32-bit layout that the system's dialog manager takes, as
// the stub's DialogBoxIndirect converts it, with its font at pointSize points (0: as the
// template has it); empty when it does not parse. Plain types, for a test that includes
// the system's headers.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> ConvertedTemplate(const std::vector<uint8_t>& bytes, int pointSize = 0);
