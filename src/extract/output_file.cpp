// The output side of an entry: the file, the copy of a stored entry, the 2048-byte pieces
// that leave the program, the progress accounting, the date and time, and the CRC
// comparison.
//
// FlushOutput is the one place where a full piece is counted, checksummed and written; the
// last, partly filled piece of an entry is written by ExtractFile and is not counted.
#include <cstring>

#include "crypt/aes_entry.h"
#include "crypt/crc32.h"
#include "extract/extract.h"
#include "fileio/file_io.h"
#include "inflate/byte_source.h"
#include "inflate/inflate.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "ui/progress.h"

namespace {

constexpr uint32_t METER_STEP = 0x10000;

// The bytes written for the current entry, and the size the archive gives it: a stream
// that yields more or fewer bytes than that is damaged, whatever its CRC says. Where the
// local header leaves the size to the data descriptor (0 there, bit 3 set), it is known
// only after the data (CheckWrittenSize).
uint64_t entryWritten;
bool sizeKnown;

[[noreturn]] void ShowSizeDamaged() { ShowFatal(MessageText(MSG_ARCHIVE_DAMAGED)); }

// Counts the piece about to be written; a piece that would take the entry past its size
// is not written at all.
void CountWritten(uint16_t count) {
  entryWritten += count;
  if (sizeKnown && entryWritten > sfx.localHeader.uncompressedSize) ShowSizeDamaged();
}

[[noreturn]] void ShowWithEntryName(int message) {
  wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(message), sfx.entryNameAnsi);
  ShowFatal(sfx.messageBuffer);
}

// Whether the write error of the current output file has been shown: its close, which may
// hand the system the rest of what it was given, then fails quietly.
bool writeErrorShown;

[[noreturn]] void ShowWriteError() {
  writeErrorShown = true;
  ShowWithEntryName(MSG_WRITE_ERROR);
}

// Writes the output buffer's piece; a test only counts it as written.
int16_t WritePiece() {
  if (sfx.passKind == PASS_TESTS) return static_cast<int16_t>(sfx.outputCount);
  return FileWrite(sfx.outputFile, sfx.outputBuffer, sfx.outputCount);
}

}  // namespace

void CreateOutputFile() {
  writeErrorShown = false;
  OemToAnsi(sfx.entryName, sfx.entryNameAnsi);
  if (sfx.passKind == PASS_TESTS) return;  // a test writes nothing
  int16_t handle = FileOpen(sfx.entryNameAnsi, OPEN_CREATE_RW);
  if (handle == -1) {
    sfx.outputFile = 0;
    ShowWithEntryName(MSG_CANNOT_CREATE_FILE);
  }
  sfx.outputFile = handle;
}

void CheckedWrite(int16_t result) {
  if (result == -1 || result != static_cast<int16_t>(sfx.outputCount)) ShowWriteError();
  if (PollAbort()) Throw(sfx.unwindPoint, 2);
}

void CloseOutputFile() {
  int16_t handle = sfx.outputFile;
  sfx.outputFile = 0;
  if (FileClose(handle) != 0 && !writeErrorShown) ShowWriteError();
}

void FlushOutput() {
  if (sfx.memoryOutput) {
    sfx.outputCount = 0;
    return;
  }
  sfx.bytesDone += sfx.outputCount;
  if (sfx.bytesDone >= sfx.bytesShown + METER_STEP) {
    sfx.bytesShown = sfx.bytesDone;
    ShowProgress();
  }
  CountWritten(sfx.outputCount);
  UpdateCrc(sfx.outputBuffer, sfx.outputCount);
  CheckedWrite(WritePiece());
  sfx.outputNext = sfx.outputBuffer;
  sfx.outputCount = 0;
}

// Copies a stored entry through the byte source. The first byte of every input piece comes
// from NextByte, which refills the buffer; the rest of the piece is moved in runs, exactly
// as many bytes as a byte-by-byte copy would move between the same two flushes.
void CopyStored() {
  uint16_t byte;
  while (NextByte(byte)) {
    *sfx.outputNext++ = static_cast<uint8_t>(byte);
    if (++sfx.outputCount == IO_PIECE) FlushOutput();
    while (sfx.inputLeft > 0) {
      uint16_t run = static_cast<uint16_t>(sfx.inputLeft);
      uint16_t room = static_cast<uint16_t>(IO_PIECE - sfx.outputCount);
      if (run > room) run = room;
      memcpy(sfx.outputNext, sfx.inputNext, run);
      sfx.inputNext += run;
      sfx.inputLeft = static_cast<int16_t>(sfx.inputLeft - run);
      sfx.outputNext += run;
      sfx.outputCount = static_cast<uint16_t>(sfx.outputCount + run);
      if (sfx.outputCount == IO_PIECE) FlushOutput();
    }
  }
}

void ExtractFile() {
  sfx.inputLeft = 0;
  sfx.outputCount = 0;
  sfx.outputNext = sfx.outputBuffer;
  sfx.runningCrc = 0xFFFFFFFF;
  entryWritten = 0;
  sizeKnown = !((sfx.localHeader.flags & FLAG_DESCRIPTOR) && sfx.localHeader.uncompressedSize == 0);
  CreateOutputFile();
  switch (sfx.localHeader.method) {
    case METHOD_STORED:
      ShowUnzipping();
      CopyStored();
      break;
    case METHOD_DEFLATED:
      ShowUnzipping();
      // A damaged stream ends early and is caught by the CRC comparison below.
      Inflate();
      break;
    default:
      ShowFatal(MessageText(MSG_UNSUPPORTED_METHOD));
  }
  ++sfx.filesExtracted;
  if (sfx.outputCount > 0) {
    CountWritten(sfx.outputCount);
    UpdateCrc(sfx.outputBuffer, sfx.outputCount);
    CheckedWrite(WritePiece());
  }
  if (sfx.outputFile) {  // a test has none
    SetFileDateTime(sfx.outputFile, sfx.localHeader.modDate, sfx.localHeader.modTime);
    CloseOutputFile();
  }
  sfx.runningCrc = 0xFFFFFFFF - sfx.runningCrc;
  // An AES entry's code is checked first: a wrong one means that the data is not what was
  // encrypted. AE-2 entries store no CRC and rely on the code alone.
  uint16_t aesVersion = aesEntry.version;
  if (aesVersion != 0 && !EntryAuthenticated()) ShowWithEntryName(MSG_BAD_AUTHENTICATION);
  if (aesVersion != AE_2 && sfx.runningCrc != sfx.localHeader.crc32) {
    wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_BAD_CRC), sfx.entryNameAnsi,
              sfx.runningCrc, sfx.localHeader.crc32);
    ShowFatal(sfx.messageBuffer);
  }
  if (sizeKnown) CheckWrittenSize(sfx.localHeader.uncompressedSize);
}

bool WrittenSizeFromDescriptor() { return !sizeKnown; }

void CheckWrittenSize(uint64_t size) {
  if (entryWritten != size) ShowSizeDamaged();
}
