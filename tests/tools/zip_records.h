// Reading the records of a combined file the way the stub does: strictly front to back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WalkedEntry {
  std::string name;
  uint16_t flags, method, modTime;
  uint32_t crc, compressedSize, uncompressedSize;
  size_t dataAt;  // file offset of the entry's data
  std::string localExtra;
};

struct Walk {
  std::string error;  // empty when the walk reached the end record
  std::vector<WalkedEntry> entries;
  size_t endRecordAt = 0;
};

// Walks from archiveStart over local headers (with their 16-byte descriptors when bit 3
// is set), central headers and the end record, and checks that each local header holds
// the CRC and sizes of its central directory record and that stored offsets are right.
Walk WalkCombinedFile(const std::string& bytes, size_t archiveStart);

// Raw DEFLATE inflated with zlib; empty with ok false when the stream is bad.
std::string InflateRaw(const std::string& stream, bool& ok);
