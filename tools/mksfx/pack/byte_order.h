// Little-endian fields appended to records as they are written (format/little_endian.h
// reads and writes them in place).
#pragma once

#include <cstdint>
#include <string>

#include "format/little_endian.h"

inline void Append16(std::string& out, uint16_t value) {
  char bytes[2];
  Put16(bytes, value);
  out.append(bytes, 2);
}

inline void Append32(std::string& out, uint32_t value) {
  char bytes[4];
  Put32(bytes, value);
  out.append(bytes, 4);
}

inline void Append64(std::string& out, uint64_t value) {
  char bytes[8];
  Put64(bytes, value);
  out.append(bytes, 8);
}
