// Writes the embedded zip archive in the form both the stub and ordinary zip tools read.
//
// Every local header carries the entry's real CRC and sizes. Only an encrypted entry keeps
// the data-descriptor flag (bit 3), because its password check byte is taken from the time
// when that bit is set; its descriptor is written as 16 bytes with its signature (24 with
// 8-byte sizes behind a zip64 local header). All offsets in the central directory and the
// end record count from the start of the combined file.
//
// zip64 only where a value needs it, classic records everywhere else: a local header
// gets the zip64 block (both sizes, the fields at the mark) when its entry is marked
// zip64Local, which BeginEntry sets for sizes of 4 GiB - 1 or more and the packer for a
// file large enough that its compressed size might reach that; a central header gets a
// block with just the values that do not fit (sizes, local header offset); the zip64 end
// record and its locator come in front of the end record when the count passes 65535 or
// the directory's offset or size does not fit 32 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/sfx_format.h"
#include "format/zip_format.h"
#include "host/output_file.h"

constexpr size_t MAX_NAME_LENGTH = ENTRY_NAME_LIMIT;

// Whether the stub can read name: at most 260 characters counted as Windows counts them
// (UTF-16 units: one beyond U+FFFF is two), and at most three bytes a character.
inline bool NameTooLong(const std::string& name) {
  size_t units = 0;
  for (unsigned char c : name)
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  return units > MAX_NAME_LENGTH || name.size() > 3 * MAX_NAME_LENGTH;
}

struct ZipEntry {
  std::string name;
  uint16_t versionMadeBy = 0x0314;  // made on Unix, version 2.0
  uint16_t versionNeeded = 20;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t modTime = 0;
  uint16_t modDate = 0;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;  // with the 12-byte encryption header
  uint64_t uncompressedSize = 0;
  bool zip64Local = false;  // the local header holds its sizes in a zip64 block
  std::string localExtra;
  std::string centralExtra;
  std::string comment;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint64_t localHeaderOffset = 0;  // set by the writer
};

class ArchiveWriter {
 public:
  explicit ArchiveWriter(OutputFile& out) : out_(out) {}

  // Writes the local header with what entry holds now; the data follows with WriteData.
  void BeginEntry(ZipEntry& entry);
  void WriteData(const void* data, size_t count);
  // Rewrites the local header when the CRC or sizes have changed since BeginEntry, and
  // writes the data descriptor of an encrypted entry.
  void EndEntry(const ZipEntry& entry);

  // Writes the central directory and the end record; returns the end record's offset.
  uint64_t Finish(const std::string& comment);

  // Sum of the uncompressed sizes of the entries written.
  uint64_t TotalSize() const { return totalSize_; }
  bool AnyEncrypted() const { return anyEncrypted_; }
  // The entries written so far, in order.
  const std::vector<ZipEntry>& Entries() const { return entries_; }

 private:
  std::string LocalHeader(const ZipEntry& entry) const;

  OutputFile& out_;
  std::vector<ZipEntry> entries_;
  uint64_t totalSize_ = 0;
  bool anyEncrypted_ = false;
};

// Drops extra-field blocks of the given id (the zip64 block once the sizes fit 32 bits).
std::string WithoutExtraBlock(const std::string& extra, uint16_t id);
