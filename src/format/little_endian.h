// Little-endian fields read from and written to bytes: every record of the stub's file is
// stored that way, whatever the byte order of the machine that reads it.
#pragma once

#include <cstdint>

inline uint16_t Get16(const void* at) {
  const uint8_t* p = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t Get32(const void* at) {
  const uint8_t* p = static_cast<const uint8_t*>(at);
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t Get64(const void* at) {
  const uint8_t* p = static_cast<const uint8_t*>(at);
  return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}

inline void Put16(void* at, uint16_t value) {
  uint8_t* p = static_cast<uint8_t*>(at);
  p[0] = value & 0xFF;
  p[1] = value >> 8;
}

inline void Put32(void* at, uint32_t value) {
  uint8_t* p = static_cast<uint8_t*>(at);
  for (int i = 0; i < 4; ++i) p[i] = (value >> (8 * i)) & 0xFF;
}

inline void Put64(void* at, uint64_t value) {
  uint8_t* p = static_cast<uint8_t*>(at);
  Put32(p, static_cast<uint32_t>(value));
  Put32(p + 4, static_cast<uint32_t>(value >> 32));
}
