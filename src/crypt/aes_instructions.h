// Counter mode on the processor's AES instructions (x86 AES-NI).
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypt/aes.h"

// Whether this processor has the instructions (asked once).
bool AesInstructionsAvailable();
// XORs the key stream of the blocks counter + 1 to counter + blocks into the whole blocks
// at data and advances counter by blocks. Only when AesInstructionsAvailable().
void CounterBlocks(const AesKey& key, uint64_t& counter, uint8_t* data, size_t blocks);
