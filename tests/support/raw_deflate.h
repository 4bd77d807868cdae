// Raw DEFLATE (no zlib or gzip wrapper) made by zlib, the oracle of the tests.
#pragma once

#include <zlib.h>

#include <string>

// Compresses data whole; throws when zlib refuses.
std::string RawDeflate(const std::string& data, int level = 9, int strategy = Z_DEFAULT_STRATEGY,
                       int memLevel = 9);
