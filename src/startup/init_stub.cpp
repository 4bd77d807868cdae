// InitStub and VerifyStubCrc: the checks of the program's own file before anything is shown.
//
// The stub is larger than one 16-bit read, so its image is checked in pieces: the CRC runs
// over each piece as it arrives, and the search for the header's signature keeps the last
// seven bytes of a piece back until the next one has been read, so that a signature lying
// across two pieces is found where it starts. Once the first occurrence is known, the four
// bytes behind its eight (the copy of stubCrc) count as zero wherever they fall. So do the
// header fields that signing a Windows program rewrites (signed_image.h), found in the
// first piece.
#include <cstring>

#include "crypt/crc32.h"
#include "fileio/file_io.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "startup/signed_image.h"
#include "startup/startup.h"

namespace {

constexpr uint16_t IMAGE_PIECE = 16384;
constexpr uint16_t SIGNATURE_SIZE = SFX_SIGNATURE_SIZE;
constexpr uint16_t HELD_BACK = SIGNATURE_SIZE - 1;  // the longest partial signature

// Counts the bytes [from, from + count) of the file as zero where they lie in this piece.
void Blank(uint8_t* buffer, uint32_t base, uint16_t total, uint32_t from, uint32_t count) {
  for (uint32_t at = from; at < from + count; ++at)
    if (at >= base && at < base + total) buffer[at - base] = 0;
}

// Checks the stub image piece by piece. Returns false on any failure; the caller reports.
bool CheckImage(uint8_t* buffer, uint32_t length, uint32_t expectedCrc,
                const uint8_t* signature) {
  if (FileSeek(sfx.archiveFile, 0, 0) != 0) return false;
  if (length == 0) return false;

  bool found = false;
  uint32_t match = 0;    // file offset of the first signature, once found
  uint32_t readPos = 0;  // file offset of the next byte to read
  uint16_t held = 0;     // bytes at the start of buffer not yet run through the CRC
  SignedFields signedFields;
  sfx.runningCrc = 0xFFFFFFFF;
  while (readPos < length) {
    uint32_t left = length - readPos;
    uint16_t count = left < IMAGE_PIECE ? static_cast<uint16_t>(left) : IMAGE_PIECE;
    if (FileRead(sfx.archiveFile, buffer + held, count) != static_cast<int16_t>(count))
      return false;
    uint32_t base = readPos - held;  // file offset of buffer[0]
    uint16_t total = held + count;
    readPos += count;

    if (!found) {
      for (uint16_t i = 0; i + SIGNATURE_SIZE <= total; ++i) {
        if (buffer[i] == signature[0] && std::memcmp(buffer + i, signature, SIGNATURE_SIZE) == 0) {
          found = true;
          match = base + i;
          break;
        }
      }
    }
    if (base == 0) signedFields = FindSignedFields(buffer, total);
    if (found) Blank(buffer, base, total, match + offsetof(SfxHeader, stubCrc), sizeof(uint32_t));
    if (signedFields.checksumAt) Blank(buffer, base, total, signedFields.checksumAt, 4);
    if (signedFields.certificateAt) Blank(buffer, base, total, signedFields.certificateAt, 8);

    // Without a match yet, the tail of this piece may begin a signature: keep it back.
    uint16_t keep = 0;
    if (!found && readPos < length) keep = total < HELD_BACK ? total : HELD_BACK;
    UpdateCrc(buffer, total - keep);
    std::memmove(buffer, buffer + (total - keep), keep);
    held = keep;
  }
  if (!found) return false;
  sfx.runningCrc = 0xFFFFFFFF - sfx.runningCrc;
  return sfx.runningCrc == expectedCrc;
}

}  // namespace

void VerifyStubCrc(uint32_t length, uint32_t expectedCrc, const SfxHeader& header) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, IMAGE_PIECE + HELD_BACK);
  uint8_t* buffer = static_cast<uint8_t*>(GlobalLock(block));
  if (!buffer) {
    if (block) GlobalFree(block);
    ShowHeaderCorrupt();
  }
  bool intact = CheckImage(buffer, length, expectedCrc, header.signature);
  GlobalUnlock(block);
  GlobalFree(block);
  if (!intact) ShowHeaderCorrupt();
}

void InitStub() {
  MakeCrcTable();

  int16_t handle = FileOpen(sfx.selfPath, OPEN_READ);
  if (handle == -1) ShowHeaderCorrupt();
  sfx.archiveFile = handle;

  SfxHeader header = StubHeader();
  if (header.stubCrc != 0) VerifyStubCrc(header.archiveStart, header.stubCrc, header);

  // All three are asked for before any failure is reported.
  sfx.decodeWindow = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, DECODE_WINDOW_SIZE));
  sfx.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
  sfx.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
  if (!sfx.decodeWindow || !sfx.inputBuffer || !sfx.outputBuffer) ShowHeaderCorrupt();

  LoadMessages();
  LoadConfig();

  // The end record lies at the very end of the archive: finding it proves the file whole.
  // An archive that needs zip64 may have it 4 GiB or more into the file: the 64-bit seek
  // goes there, the 32-bit one everywhere else.
  uint64_t endRecordOffset = StubEndRecordOffset();
  if (endRecordOffset != 0) {
    uint8_t signature[ZIP_SIGNATURE_SIZE];
    bool there = endRecordOffset <= UINT32_MAX
                     ? FileSeekTo(sfx.archiveFile, static_cast<uint32_t>(endRecordOffset))
                     : endRecordOffset <= INT64_MAX &&
                           FileSeek64(sfx.archiveFile, static_cast<int64_t>(endRecordOffset), 0) ==
                               static_cast<int64_t>(endRecordOffset);
    if (!there ||
        FileRead(sfx.archiveFile, signature, ZIP_SIGNATURE_SIZE) != ZIP_SIGNATURE_SIZE ||
        Get32(signature) != END_RECORD_SIGNATURE)
      ShowFatal(MessageText(MSG_ARCHIVE_DAMAGED));
  }
}
