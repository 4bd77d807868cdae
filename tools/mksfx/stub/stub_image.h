// The stub file, its header record and the configuration block that follows it.
#pragma once

#include <cstdint>
#include <string>

#include "format/sfx_format.h"

// The fields of the SfxHeader that mksfx fills (offsets count from the file's start). The
// end record's offset and the total size are written into the 32-bit fields where they
// fit; where one does not, the field holds its mark and the extension behind the header
// (SfxWideFields) holds both values.
struct HeaderFields {
  uint32_t archiveStart = 0;
  uint32_t configOffset = 0;
  uint64_t endRecordOffset = 0;
  uint64_t totalSize = 0;
  uint8_t flagsA = 0;
  uint8_t flagsB = 0;
};

// Finds the header record (its signature's first occurrence) in bytes and reads its fields,
// the wide ones where the header has them; false when there is none.
bool FindHeaderFields(const std::string& bytes, size_t& at, HeaderFields& fields);

struct StubImage {
  std::string bytes;
  size_t headerAt = 0;  // the first occurrence of the header's signature
};

// Reads the stub and finds its header record; refuses a file without one, and a Windows
// stub that is already signed.
StubImage LoadStub(const std::string& path);

// The configuration block: folder, command, an unused empty string and the start-up
// text, each NUL-terminated, as raw DEFLATE. Empty when all three texts are empty.
// Refuses a text longer than its field or a block over 1000 bytes.
std::string MakeConfigBlock(const std::string& folder, const std::string& command,
                            const std::string& intro);

// Writes the fields into the stub's header, then the CRC-32 of stub and block together
// (the CRC field, and a Windows stub's checksum and certificate entry, counted as zero)
// unless withCrc is false, which leaves it 0.
void PatchHeader(StubImage& stub, const std::string& configBlock, const HeaderFields& fields,
                 bool withCrc);

// The stub named name (sfxstub, sfxstub-static) that belongs to the running mksfx: the
// one beside it (the build folder), else the one in ../lib/ferrox from it (an installed
// tree: bin/mksfx, lib/ferrox/sfxstub). Refuses when neither is there.
std::string FindStub(const char* argv0, const std::string& name);
