// Combined self-extracting files in tests: the header record, stand-in stubs, running mksfx.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The header record as it lies in a file, found by its signature (first occurrence).
struct SfxFileHeader {
  size_t at;  // file offset of the signature
  uint32_t stubCrc, archiveStart, configOffset, endRecordOffset, totalSize;
  uint8_t flagsA, flagsB;
};

extern const std::string sfxSignature;  // the record's 8 signature bytes

std::optional<SfxFileHeader> FindSfxHeader(const std::string& bytes);

// A stand-in stub of size bytes: varied non-zero filler with an empty header record (the
// signature and 22 zero bytes) at each offset in signatureAt. Every record after the
// first has non-zero bytes where its CRC field lies, so that a reader that zeroes the
// wrong copy gets a different CRC.
std::string FakeStub(size_t size, const std::vector<size_t>& signatureAt);

// CRC-32 of bytes[0, length) with the four bytes at crcAt taken as zero.
uint32_t StubCrcOf(const std::string& bytes, size_t length, size_t crcAt);

// The built mksfx and sfxstub.
std::string MksfxPath();
std::string SfxStubPath();

// Single-quoted for the shell.
std::string ShellQuote(const std::string& text);

// Runs command through the shell with stdout and stderr captured together.
struct CommandResult {
  int status;
  std::string output;
};
CommandResult RunCapture(const std::string& command);
