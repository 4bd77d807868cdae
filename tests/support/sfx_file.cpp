// Helpers for combined files: reading the header record, stand-in stubs, running commands.
#include "support/sfx_file.h"

#include <cstdio>
#include <sys/wait.h>

#include "format/little_endian.h"
#include "format/sfx_format.h"

// Gives the tests what they need around a combined file: filler stubs with header records in them,
// a reader for the record, a CRC worked out apart from the program, and a way to run commands. The
// signature string ties the first two together, since FakeStub plants it and FindSfxHeader
// searches for it.
const std::string sfxSignature(reinterpret_cast<const char*>(SFX_SIGNATURE), SFX_SIGNATURE_SIZE);

std::optional<SfxFileHeader> FindSfxHeader(const std::string& bytes) {
  size_t at = bytes.find(sfxSignature);
  // A signature too near the end for a whole record counts as no header, so the fixed-offset reads
  // below stay inside bytes.
  if (at == std::string::npos || at + sizeof(SfxHeader) > bytes.size()) return std::nullopt;
  const char* header = bytes.data() + at;
  return SfxFileHeader{at,
                       Get32(header + offsetof(SfxHeader, stubCrc)),
                       Get32(header + offsetof(SfxHeader, archiveStart)),
                       Get32(header + offsetof(SfxHeader, configOffset)),
                       Get32(header + offsetof(SfxHeader, endRecordOffset)),
                       Get32(header + offsetof(SfxHeader, totalSize)),
                       static_cast<uint8_t>(header[offsetof(SfxHeader, flagsA)]),
                       static_cast<uint8_t>(header[offsetof(SfxHeader, flagsB)])};
}

// Each offset needs 30 bytes before the end of the stub: nearer to it, replace would lengthen the
// string, and past it replace throws.
std::string FakeStub(size_t size, const std::vector<size_t>& signatureAt) {
  std::string stub(size, '\0');
  // The fixed seed gives the same filler for the same size in each run.
  uint32_t state = 12345;
  for (char& c : stub) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>('a' + (state >> 16) % 26);  // letters never form the signature
  }
  for (size_t i = 0; i < signatureAt.size(); ++i) {
    size_t at = signatureAt[i];
    stub.replace(at, 8, sfxSignature);
    stub.replace(at + 8, 22, std::string(22, '\0'));
    if (i > 0) stub.replace(at + 8, 4, "\x11\x22\x33\x44");
  }
  return stub;
}

uint32_t StubCrcOf(const std::string& bytes, size_t length, size_t crcAt) {
  // Bit by bit, the reflected polynomial of the zip format: slow and plainly right.
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < length && i < bytes.size(); ++i) {
    // The CRC's own field lies among the bytes it covers, so it counts as zero: with crcAt 1008,
    // bytes 1008 to 1011.
    uint8_t byte = (i >= crcAt && i < crcAt + 4) ? 0 : static_cast<uint8_t>(bytes[i]);
    crc ^= byte;
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

std::string MksfxPath() { return SFX_BUILD_DIR "/mksfx"; }
std::string SfxStubPath() { return SFX_BUILD_DIR "/sfxstub"; }

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  // A quote cannot stand inside single quotes, so it closes them, adds an escaped one and reopens
  // them: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

CommandResult RunCapture(const std::string& command) {
  CommandResult result{-1, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
  // The output is read to its end first, so a command that prints much never waits on a full pipe.
  // A shell that did not exit normally gives -1, as a failed popen does.
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
