// The stub's own file format: the SfxHeader that the building tool fills in the stub's
// data, the SfxConfig block between the stub and the archive, and the layout of the
// message table that the generator compresses into the stub. The stub, mksfx, the
// generator and the tests all read these definitions; nothing here depends on a platform.
//
// The combined file, front to back: the stub (with the SfxHeader somewhere in its data,
// found by its signature), the SfxConfig block at configOffset, the ZIP archive at
// archiveStart, its end record at endRecordOffset. Every field is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

// --- SfxHeader ------------------------------------------------------------------------

// "QJV", the byte 01, "sfx", the byte 02: how the header is found in the stub's file.
inline constexpr uint8_t SFX_SIGNATURE[8] = {'Q', 'J', 'V', 0x01, 's', 'f', 'x', 0x02};
inline constexpr size_t SFX_SIGNATURE_SIZE = sizeof SFX_SIGNATURE;

#pragma pack(push, 1)
struct SfxHeader {
  uint8_t signature[8];      // SFX_SIGNATURE
  uint32_t stubCrc;          // CRC-32 of bytes 0 to archiveStart - 1, this field as zero; 0: none
  uint32_t archiveStart;     // file offset of the first local file header
  uint32_t configOffset;     // file offset of the SfxConfig block; 0: there is none
  uint32_t endRecordOffset;  // file offset of the end of central directory record; 0: unchecked
  uint32_t totalSize;        // the entries' uncompressed sizes added up: 100 % of the meter
  uint8_t flagsA;            // FLAG_A_...
  uint8_t flagsB;            // FLAG_B_...
};
#pragma pack(pop)
static_assert(sizeof(SfxHeader) == 30);
static_assert(offsetof(SfxHeader, stubCrc) == 8);
static_assert(offsetof(SfxHeader, archiveStart) == 12);
static_assert(offsetof(SfxHeader, configOffset) == 16);
static_assert(offsetof(SfxHeader, endRecordOffset) == 20);
static_assert(offsetof(SfxHeader, totalSize) == 24);
static_assert(offsetof(SfxHeader, flagsA) == 28);
static_assert(offsetof(SfxHeader, flagsB) == 29);

// Behind the header the stub's data holds spare bytes. They are zero in a stub as built
// and in every file whose values fit the header's 32-bit fields.
inline constexpr size_t SFX_HEADER_SPARE = 24;

// SfxWideFields: where an archive is too large for the 32-bit fields (its end record lies
// 4 GiB or more into the file, or its entries add up to 4 GiB or more), mksfx puts the
// 64-bit values into the spare bytes, marked by a tag and a version. A 32-bit field whose
// value does not fit then holds WIDE_FIELD_MARK, so a stub that knows nothing of the
// extension fails its end check instead of reading a wrong offset. A stub reads the wide values only behind the
// tag with a version it knows; without them (an older file, spare bytes zero) the 32-bit
// fields are the values, as they always were.
inline constexpr uint8_t SFX_WIDE_TAG[3] = {'W', '6', '4'};
inline constexpr uint8_t SFX_WIDE_VERSION = 1;
inline constexpr uint32_t WIDE_FIELD_MARK = 0xFFFFFFFF;

#pragma pack(push, 1)
struct SfxWideFields {
  uint8_t tag[3];            // SFX_WIDE_TAG
  uint8_t version;           // SFX_WIDE_VERSION
  uint32_t reserved;         // 0
  uint64_t endRecordOffset;  // as SfxHeader's; used where that one is WIDE_FIELD_MARK
  uint64_t totalSize;        // as SfxHeader's; used where that one is WIDE_FIELD_MARK
};
#pragma pack(pop)
static_assert(sizeof(SfxWideFields) == SFX_HEADER_SPARE);
static_assert(offsetof(SfxWideFields, version) == 3);
static_assert(offsetof(SfxWideFields, reserved) == 4);
static_assert(offsetof(SfxWideFields, endRecordOffset) == 8);
static_assert(offsetof(SfxWideFields, totalSize) == 16);
// The extension starts right behind the header.
inline constexpr size_t SFX_WIDE_AT = sizeof(SfxHeader);

// The values in force: the 32-bit field, or the wide one where the field is at its mark
// and the spare bytes hold the extension (spare: SFX_HEADER_SPARE bytes).
inline bool HasWideFields(const uint8_t* spare) {
  return spare[0] == SFX_WIDE_TAG[0] && spare[1] == SFX_WIDE_TAG[1] &&
         spare[2] == SFX_WIDE_TAG[2] && spare[offsetof(SfxWideFields, version)] == SFX_WIDE_VERSION;
}

// flagsA
inline constexpr uint8_t FLAG_A_3D_CONTROLS = 0x01;       // use the 3D-controls library
inline constexpr uint8_t FLAG_A_OVERWRITE = 0x02;         // replace files without asking
inline constexpr uint8_t FLAG_A_WARN_SHORT_NAMES = 0x08;  // warn when names are short only
// Bits that files made before them leave clear.
inline constexpr uint8_t FLAG_A_NO_ARCHIVER_BUTTON = 0x10;  // the main dialog leaves out its archiver button
inline constexpr uint8_t FLAG_A_CLEANUP = 0x20;  // once the command has ended, remove what the pass wrote
// flagsB
inline constexpr uint8_t FLAG_B_ENCRYPTED = 0x01;  // encrypted entries: ask for the password
inline constexpr uint8_t FLAG_B_AUTO = 0x02;       // unattended unless the command line says not

// --- SfxConfig ------------------------------------------------------------------------

// Raw DEFLATE of four NUL-terminated strings (folder, command, an unused one, the start-up
// text); the block and what it inflates to are each at most this long.
inline constexpr uint16_t CONFIG_LIMIT = 1000;
// The longest value of each string, in characters.
inline constexpr uint16_t CONFIG_FOLDER_LIMIT = 261;
inline constexpr uint16_t CONFIG_COMMAND_LIMIT = 99;
inline constexpr uint16_t CONFIG_INTRO_LIMIT = 513;

// --- Entries ------------------------------------------------------------------------------

// The longest entry name, in bytes, that the stub reads.
inline constexpr size_t ENTRY_NAME_LIMIT = 260;

// --- The message table ------------------------------------------------------------------

// Texts 0 to 38, each NUL-terminated, then the main dialog template as entry 39; one
// 16-bit offset per entry into the inflated data, which must fit the stub's block. Texts
// 0 to 36 and their 3258 bytes with the template are the original table; 37 and on are
// ours, added behind it.
inline constexpr int MESSAGE_TEXT_COUNT = 39;
inline constexpr int MESSAGE_COUNT = MESSAGE_TEXT_COUNT + 1;
inline constexpr uint32_t MESSAGE_BLOCK_SIZE = 3584;
inline constexpr uint32_t MAIN_TEMPLATE_SIZE = 344;
// The password dialog's template, a stream of its own.
inline constexpr uint32_t PASSWORD_TEMPLATE_SIZE = 220;
// The stub counts a stream's compressed bytes in 16 bits.
inline constexpr uint32_t STREAM_LIMIT = 0xFFFF;
