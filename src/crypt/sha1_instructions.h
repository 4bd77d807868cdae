// SHA-1's compression on the processor's SHA instructions (x86 SHA-NI).
#pragma once

#include <cstddef>
#include <cstdint>

// Whether this processor has them, with the byte shuffle they need (asked once).
bool ShaInstructionsAvailable();
// Runs the blocks 64-byte blocks at data into the state h. Only when ShaInstructionsAvailable().
void Sha1BlocksByInstructions(uint32_t* h, const uint8_t* data, size_t blocks);
