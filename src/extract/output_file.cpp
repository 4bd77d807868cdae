// The output side of an entry: the file, the 2048-byte pieces that leave the program, the
// progress accounting, the date and time, and the CRC comparison.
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
#include "ui/ui.h"

namespace {

constexpr uint32_t METER_STEP = 0x10000;
constexpr int MESSAGE_BAD_CODE = 35;  // the authentication code of an AES entry does not fit

[[noreturn]] void ShowWithEntryName(int message) {
  wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(message), sfx.entryNameAnsi);
  ShowFatal(sfx.messageBuffer);
}

}  // namespace

uint16_t MeterPercent(uint32_t done, uint32_t total) {
  if (total == 0) return 0;
  return static_cast<uint16_t>(static_cast<uint64_t>(done) * 100 / total);
}

void CreateOutputFile() {
  OemToAnsi(sfx.entryName, sfx.entryNameAnsi);
  int16_t handle = FileOpen(sfx.entryNameAnsi, OPEN_CREATE_RW);
  if (handle == -1) {
    sfx.outputFile = 0;
    ShowWithEntryName(22);
  }
  sfx.outputFile = handle;
}

void CheckedWrite(int16_t result) {
  if (result == -1 || result != static_cast<int16_t>(sfx.outputCount)) ShowWithEntryName(29);
  if (PollAbort()) Throw(sfx.unwindPoint, 2);
}

void FlushOutput() {
  if (sfx.memoryOutput) {
    sfx.outputCount = 0;
    return;
  }
  sfx.bytesDone += sfx.outputCount;
  if (sfx.bytesDone >= static_cast<uint32_t>(sfx.bytesShown + METER_STEP)) {
    sfx.bytesShown = sfx.bytesDone;
    if (sfx.meterShown)
      SendDlgItemMessage(sfx.mainDialog, METER_ID, METER_SETPOS,
                         MeterPercent(sfx.bytesDone, StubHeader().totalSize), 0);
    InvalidateRect(GetDlgItem(sfx.mainDialog, METER_ID), nullptr, FALSE);
  }
  UpdateCrc(sfx.outputBuffer, sfx.outputCount);
  CheckedWrite(FileWrite(sfx.outputFile, sfx.outputBuffer, sfx.outputCount));
  sfx.outputNext = sfx.outputBuffer;
  sfx.outputCount = 0;
}

void ExtractFile() {
  sfx.inputLeft = 0;
  sfx.outputCount = 0;
  sfx.outputNext = sfx.outputBuffer;
  sfx.runningCrc = 0xFFFFFFFF;
  CreateOutputFile();
  switch (sfx.localHeader.method) {
    case 0:
      ShowUnzipping();
      CopyStored();
      break;
    case 8:
      ShowUnzipping();
      // A damaged stream ends early and is caught by the CRC comparison below.
      Inflate();
      break;
    default:
      ShowFatal(MessageText(23));
  }
  ++sfx.filesExtracted;
  if (sfx.outputCount > 0) {
    UpdateCrc(sfx.outputBuffer, sfx.outputCount);
    CheckedWrite(FileWrite(sfx.outputFile, sfx.outputBuffer, sfx.outputCount));
  }
  SetFileDateTime(sfx.outputFile, sfx.localHeader.modDate, sfx.localHeader.modTime);
  FileClose(sfx.outputFile);
  sfx.outputFile = 0;
  sfx.runningCrc = 0xFFFFFFFF - sfx.runningCrc;
  // An AES entry's code is checked first: a wrong one means that the data is not what was
  // encrypted. AE-2 entries store no CRC and rely on the code alone.
  uint16_t aesVersion = aesEntry.version;
  if (aesVersion != 0 && !EntryAuthenticated()) ShowWithEntryName(MESSAGE_BAD_CODE);
  if (aesVersion != AE_2 && sfx.runningCrc != sfx.localHeader.crc32) {
    wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(24), sfx.entryNameAnsi,
              sfx.runningCrc, sfx.localHeader.crc32);
    ShowFatal(sfx.messageBuffer);
  }
}
