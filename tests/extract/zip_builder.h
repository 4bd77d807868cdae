// Handmade zip images for the cases that ordinary tools never write (damaged fields, odd
// methods, descriptors where they should not be); real archives come from the tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/raw_deflate.h"

struct ZipEntrySpec {
  ZipEntrySpec(std::string entryName, std::string content, uint16_t entryMethod = 0,
               uint16_t entryFlags = 0)
      : name(std::move(entryName)), data(std::move(content)), method(entryMethod),
        flags(entryFlags) {}

  std::string name;
  std::string data;                // the entry's content
  uint16_t method = 0;             // 0 stored, 8 deflated by zlib, anything else stored as is
  uint16_t flags = 0;              // bit 3 also appends a 16-byte data descriptor
  std::optional<std::string> raw;  // the compressed bytes to store instead of data's
  std::optional<uint32_t> crc;     // the CRC to record instead of data's
  // The plain size to record instead of data's: in the local header, in the descriptor.
  std::optional<uint32_t> localSize, descriptorSize;
  uint16_t time = 0x7A3C;          // 15:17:56
  uint16_t date = 0x5A2E;          // 2025-01-14
  std::string extra;
};

// CRC-32 of the zip format, computed by zlib.
uint32_t ZipCrc(const std::string& data);

struct ZipImage {
  std::string bytes;
  std::vector<size_t> entryEnds;  // offset just after each entry's data (and descriptor)
  size_t centralStart = 0;
};

// Local entries, then (unless centralDirectory is false) a central directory and the end
// record with the given comment.
ZipImage BuildZip(const std::vector<ZipEntrySpec>& entries, bool centralDirectory = true,
                  const std::string& comment = "");
