// The ZIP records that the stub's walk and mksfx read and write: their signatures, the
// layout of each record's fixed part, the general purpose flags, the methods and the
// marks of zip64. Every field is little-endian (format/little_endian.h reads them); field
// names are those of the ZIP format, and each offset below is checked against it.
//
// A record is read from its bytes by offset, Get16(bytes + offsetof(CentralHeaderRecord,
// nameLength)); the structs give the layout and are never overlaid on bytes read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/little_endian.h"

// --- Signatures -------------------------------------------------------------------------

inline constexpr size_t ZIP_SIGNATURE_SIZE = 4;
inline constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034B50;     // 50 4B 03 04
inline constexpr uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014B50;   // 50 4B 01 02
inline constexpr uint32_t END_RECORD_SIGNATURE = 0x06054B50;       // 50 4B 05 06
inline constexpr uint32_t DESCRIPTOR_SIGNATURE = 0x08074B50;       // 50 4B 07 08
inline constexpr uint32_t ZIP64_END_SIGNATURE = 0x06064B50;        // 50 4B 06 06
inline constexpr uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064B50;    // 50 4B 06 07

// --- Record layouts ---------------------------------------------------------------------

#pragma pack(push, 1)
struct LocalHeaderRecord {
  uint32_t signature;
  uint16_t versionNeeded;
  uint16_t flags;
  uint16_t method;
  uint16_t modTime;  // MS-DOS time
  uint16_t modDate;  // MS-DOS date
  uint32_t crc32;
  uint32_t compressedSize;
  uint32_t uncompressedSize;
  uint16_t nameLength;
  uint16_t extraLength;
};  // then the name and the extra field

struct CentralHeaderRecord {
  uint32_t signature;
  uint16_t versionMadeBy;  // high byte: the system it was made on (MADE_ON_UNIX, ...)
  uint16_t versionNeeded;
  uint16_t flags;
  uint16_t method;
  uint16_t modTime;
  uint16_t modDate;
  uint32_t crc32;
  uint32_t compressedSize;
  uint32_t uncompressedSize;
  uint16_t nameLength;
  uint16_t extraLength;
  uint16_t commentLength;
  uint16_t diskNumberStart;
  uint16_t internalAttributes;
  uint32_t externalAttributes;  // made on Unix: the mode in the high 16 bits
  uint32_t localHeaderOffset;
};  // then the name, the extra field and the comment

struct EndRecord {
  uint32_t signature;
  uint16_t diskNumber;
  uint16_t directoryDisk;  // the disk with the start of the central directory
  uint16_t diskEntries;    // entries in the central directory on this disk
  uint16_t totalEntries;
  uint32_t directorySize;
  uint32_t directoryOffset;
  uint16_t commentLength;
};  // then the comment

// The data descriptor with its signature, as every writer today puts it.
struct DataDescriptorRecord {
  uint32_t signature;
  uint32_t crc32;
  uint32_t compressedSize;
  uint32_t uncompressedSize;
};

struct Zip64EndRecord {
  uint32_t signature;
  uint64_t recordSize;  // the bytes after this field
  uint16_t versionMadeBy;
  uint16_t versionNeeded;
  uint32_t diskNumber;
  uint32_t directoryDisk;
  uint64_t diskEntries;
  uint64_t totalEntries;
  uint64_t directorySize;
  uint64_t directoryOffset;
};  // then the extensible data

struct Zip64EndLocator {
  uint32_t signature;
  uint32_t zip64EndDisk;
  uint64_t zip64EndOffset;
  uint32_t diskCount;
};
#pragma pack(pop)

static_assert(sizeof(LocalHeaderRecord) == 30);
static_assert(offsetof(LocalHeaderRecord, versionNeeded) == 4);
static_assert(offsetof(LocalHeaderRecord, flags) == 6);
static_assert(offsetof(LocalHeaderRecord, method) == 8);
static_assert(offsetof(LocalHeaderRecord, modTime) == 10);
static_assert(offsetof(LocalHeaderRecord, modDate) == 12);
static_assert(offsetof(LocalHeaderRecord, crc32) == 14);
static_assert(offsetof(LocalHeaderRecord, compressedSize) == 18);
static_assert(offsetof(LocalHeaderRecord, uncompressedSize) == 22);
static_assert(offsetof(LocalHeaderRecord, nameLength) == 26);
static_assert(offsetof(LocalHeaderRecord, extraLength) == 28);

static_assert(sizeof(CentralHeaderRecord) == 46);
static_assert(offsetof(CentralHeaderRecord, versionMadeBy) == 4);
static_assert(offsetof(CentralHeaderRecord, versionNeeded) == 6);
static_assert(offsetof(CentralHeaderRecord, flags) == 8);
static_assert(offsetof(CentralHeaderRecord, method) == 10);
static_assert(offsetof(CentralHeaderRecord, modTime) == 12);
static_assert(offsetof(CentralHeaderRecord, modDate) == 14);
static_assert(offsetof(CentralHeaderRecord, crc32) == 16);
static_assert(offsetof(CentralHeaderRecord, compressedSize) == 20);
static_assert(offsetof(CentralHeaderRecord, uncompressedSize) == 24);
static_assert(offsetof(CentralHeaderRecord, nameLength) == 28);
static_assert(offsetof(CentralHeaderRecord, extraLength) == 30);
static_assert(offsetof(CentralHeaderRecord, commentLength) == 32);
static_assert(offsetof(CentralHeaderRecord, diskNumberStart) == 34);
static_assert(offsetof(CentralHeaderRecord, internalAttributes) == 36);
static_assert(offsetof(CentralHeaderRecord, externalAttributes) == 38);
static_assert(offsetof(CentralHeaderRecord, localHeaderOffset) == 42);

static_assert(sizeof(EndRecord) == 22);
static_assert(offsetof(EndRecord, diskNumber) == 4);
static_assert(offsetof(EndRecord, directoryDisk) == 6);
static_assert(offsetof(EndRecord, diskEntries) == 8);
static_assert(offsetof(EndRecord, totalEntries) == 10);
static_assert(offsetof(EndRecord, directorySize) == 12);
static_assert(offsetof(EndRecord, directoryOffset) == 16);
static_assert(offsetof(EndRecord, commentLength) == 20);

static_assert(sizeof(DataDescriptorRecord) == 16);
static_assert(offsetof(DataDescriptorRecord, crc32) == 4);
static_assert(offsetof(DataDescriptorRecord, compressedSize) == 8);
static_assert(offsetof(DataDescriptorRecord, uncompressedSize) == 12);

static_assert(sizeof(Zip64EndRecord) == 56);
static_assert(offsetof(Zip64EndRecord, recordSize) == 4);
static_assert(offsetof(Zip64EndRecord, versionMadeBy) == 12);
static_assert(offsetof(Zip64EndRecord, diskNumber) == 16);
static_assert(offsetof(Zip64EndRecord, directoryDisk) == 20);
static_assert(offsetof(Zip64EndRecord, diskEntries) == 24);
static_assert(offsetof(Zip64EndRecord, totalEntries) == 32);
static_assert(offsetof(Zip64EndRecord, directorySize) == 40);
static_assert(offsetof(Zip64EndRecord, directoryOffset) == 48);

static_assert(sizeof(Zip64EndLocator) == 20);
static_assert(offsetof(Zip64EndLocator, zip64EndDisk) == 4);
static_assert(offsetof(Zip64EndLocator, zip64EndOffset) == 8);
static_assert(offsetof(Zip64EndLocator, diskCount) == 16);

// The stub reads a record's signature first and the rest of it behind: the offset of a
// field in those bytes after the signature.
constexpr size_t AfterSignature(size_t offset) { return offset - ZIP_SIGNATURE_SIZE; }

// --- Field values -----------------------------------------------------------------------

// General purpose bit flag
inline constexpr uint16_t FLAG_ENCRYPTED = 0x0001;
inline constexpr uint16_t FLAG_DESCRIPTOR = 0x0008;  // a data descriptor follows the data
inline constexpr uint16_t FLAG_STRONG_ENCRYPTION = 0x0040;
inline constexpr uint16_t FLAG_UTF8 = 0x0800;  // the name (and comment) are UTF-8

// Compression methods
inline constexpr uint16_t METHOD_STORED = 0;
inline constexpr uint16_t METHOD_DEFLATED = 8;
inline constexpr uint16_t METHOD_AES = 99;  // AES encryption: the real method is in its extra block (0x9901)

// The high byte of "version made by": the system the entry was made on.
inline constexpr uint8_t MADE_ON_UNIX = 3;
inline constexpr uint8_t MADE_ON_MACOS = 19;

// zip64: a 32-bit field at this mark has its true value in the zip64 extra block (or
// record); so has a 16-bit count at its mark.
inline constexpr uint32_t ZIP64_MARK = 0xFFFFFFFF;
inline constexpr uint16_t COUNT_MARK = 0xFFFF;

// The data descriptor of an entry whose local header has a zip64 block: its sizes are
// 8 bytes wide (signature, CRC, compressed and uncompressed size).
inline constexpr uint16_t ZIP64_DESCRIPTOR_SIZE = 24;
// The version needed to extract an entry with zip64 values, and of the zip64 end record.
inline constexpr uint16_t ZIP64_VERSION_NEEDED = 45;

// Ids of extra blocks
inline constexpr uint16_t ZIP64_EXTRA = 0x0001;
inline constexpr uint16_t UNICODE_PATH_EXTRA = 0x7075;  // Info-ZIP: the name in UTF-8
inline constexpr uint16_t AES_EXTRA_ID = 0x9901;  // an AES entry's record: version, "AE", strength, method
inline constexpr uint16_t AES_EXTRA_SIZE = 7;     // its data bytes

// --- The local header as the stub holds it ---------------------------------------------

// LocalFileHeader: the fixed fields of a local header after its signature, decoded.
struct LocalFileHeader {
  uint16_t versionNeeded;
  uint16_t flags;   // FLAG_ENCRYPTED, FLAG_DESCRIPTOR, FLAG_UTF8
  uint16_t method;  // METHOD_STORED, METHOD_DEFLATED
  uint16_t modTime;
  uint16_t modDate;
  uint32_t crc32;
  // The entry's sizes: the header's 32-bit fields, or, where a field is at ZIP64_MARK, the
  // value of the zip64 extra block (ExtractEntry puts it here).
  uint64_t compressedSize;
  uint64_t uncompressedSize;
  uint16_t nameLength;
  uint16_t extraLength;
};

// The bytes of a local header after its signature.
inline constexpr size_t LOCAL_HEADER_FIXED = sizeof(LocalHeaderRecord) - ZIP_SIGNATURE_SIZE;

// Decodes the LOCAL_HEADER_FIXED bytes after a local header's signature.
inline LocalFileHeader DecodeLocalHeader(const uint8_t* fixed) {
  auto at = [fixed](size_t offset) { return fixed + AfterSignature(offset); };
  LocalFileHeader h;
  h.versionNeeded = Get16(at(offsetof(LocalHeaderRecord, versionNeeded)));
  h.flags = Get16(at(offsetof(LocalHeaderRecord, flags)));
  h.method = Get16(at(offsetof(LocalHeaderRecord, method)));
  h.modTime = Get16(at(offsetof(LocalHeaderRecord, modTime)));
  h.modDate = Get16(at(offsetof(LocalHeaderRecord, modDate)));
  h.crc32 = Get32(at(offsetof(LocalHeaderRecord, crc32)));
  h.compressedSize = Get32(at(offsetof(LocalHeaderRecord, compressedSize)));
  h.uncompressedSize = Get32(at(offsetof(LocalHeaderRecord, uncompressedSize)));
  h.nameLength = Get16(at(offsetof(LocalHeaderRecord, nameLength)));
  h.extraLength = Get16(at(offsetof(LocalHeaderRecord, extraLength)));
  return h;
}
