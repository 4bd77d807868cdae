// Large test data that compresses quickly and is never the same twice: for the tests and
// benchmarks of entries of several gigabytes.
#pragma once

#include <cstdint>
#include <string>

// Writes size bytes of mixed data that deflate handles quickly: lines with counters (long
// matches a little apart) and a few kilobytes of pseudo-random bytes in every mebibyte
// (literals), so no two mebibytes are alike. False when the file cannot be written whole.
bool WriteMixedData(const std::string& path, uint64_t size);
