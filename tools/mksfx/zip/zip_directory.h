// The central directory of a given archive: where it lies, found from the end records, and
// the entries it lists, with zip64 values that fit in 32 bits taken as the classic ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zip/archive_reader.h"
#include "pack/archive_writer.h"

struct DirectoryPlace {
  uint64_t start = 0;  // file offset of the first central header
  uint64_t size = 0;
  uint64_t entryCount = 0;
  // Added to every stored offset: the bytes in front of the archive (another stub, say)
  // that its offsets do not count.
  uint64_t shift = 0;
  uint64_t endAt = 0;  // file offset of the end record
  std::string comment;
};

// One entry as the central directory lists it.
struct ListedEntry {
  ZipEntry entry;          // as it is to be written: the central record's fields, true sizes
  std::string storedName;  // the central record's name bytes, which the local header repeats
  uint16_t storedFlags = 0;
  uint64_t localAt = 0;  // file offset of the local header
  // Found at the local header:
  uint64_t dataAt = 0;
  uint64_t endAt = 0;  // one past the data and its data descriptor
};

// Finds the end record (and the zip64 end record, when a real locator points to one);
// refuses an archive that is not one or spans disks.
DirectoryPlace FindDirectory(ArchiveReader& input);

// The entries in the order of the directory, with their zip64 values where they have them.
std::vector<ListedEntry> ReadCentralDirectory(ArchiveReader& input, const DirectoryPlace& place);
