// CRC-32 by carry-less multiplication, where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

// The smallest count FoldCrc takes, and the step its counts go in.
constexpr size_t FOLD_MIN_BYTES = 64;
constexpr size_t FOLD_STEP_BYTES = 16;

// Whether this processor can run FoldCrc (asked once).
bool CarrylessAvailable();
// The register after the n bytes at p from register crc; n is at least FOLD_MIN_BYTES and
// a multiple of FOLD_STEP_BYTES. Only when CarrylessAvailable().
uint32_t FoldCrc(uint32_t crc, const uint8_t* p, size_t n);
