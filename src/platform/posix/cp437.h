// Code page 437, the OEM code page of DOS and of English Windows.
#pragma once

#include <cstdint>

// The Unicode character of byte c of code page 437 (0x00-0x7F are ASCII: the controls
// stay controls, as Windows reads them too).
uint16_t Cp437Character(unsigned char c);
