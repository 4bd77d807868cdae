// The extraction pass: its unwind point and the sequential walk over the archive's records.
//
// The walk never trusts an offset stored in the archive: it starts at archiveStart and reads
// record after record, each header with one exact-size read, passing over what it does not
// need with relative seeks. Anything that is not one of the three known signatures ends the
// pass, and so does any read that comes back short.
#include <cstring>

#include "crypt/aes_entry.h"
#include "extract/extract.h"
#include "fileio/file_io.h"
#include "inflate/inflate_seam.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"

namespace {

// A signature is compared as two 16-bit words: "PK", then the word that names the record.
constexpr uint16_t SIGNATURE_LOW = LOCAL_HEADER_SIGNATURE & 0xFFFF;  // "PK"
constexpr uint16_t LOCAL_HEADER = LOCAL_HEADER_SIGNATURE >> 16;
constexpr uint16_t CENTRAL_HEADER = CENTRAL_HEADER_SIGNATURE >> 16;
constexpr uint16_t END_RECORD = END_RECORD_SIGNATURE >> 16;
constexpr uint16_t ZIP64_END = ZIP64_END_SIGNATURE >> 16;
constexpr uint16_t ZIP64_LOCATOR = ZIP64_LOCATOR_SIGNATURE >> 16;
static_assert((CENTRAL_HEADER_SIGNATURE & 0xFFFF) == SIGNATURE_LOW &&
              (END_RECORD_SIGNATURE & 0xFFFF) == SIGNATURE_LOW &&
              (ZIP64_END_SIGNATURE & 0xFFFF) == SIGNATURE_LOW &&
              (ZIP64_LOCATOR_SIGNATURE & 0xFFFF) == SIGNATURE_LOW);

// The records' fixed parts after their signatures, and the fields the walk reads there.
constexpr uint16_t CENTRAL_FIXED = sizeof(CentralHeaderRecord) - ZIP_SIGNATURE_SIZE;
constexpr uint16_t END_FIXED = sizeof(EndRecord) - ZIP_SIGNATURE_SIZE;
constexpr size_t CENTRAL_NAME_LENGTH = AfterSignature(offsetof(CentralHeaderRecord, nameLength));
constexpr size_t CENTRAL_EXTRA_LENGTH = AfterSignature(offsetof(CentralHeaderRecord, extraLength));
constexpr size_t CENTRAL_COMMENT_LENGTH =
    AfterSignature(offsetof(CentralHeaderRecord, commentLength));
constexpr size_t END_COMMENT_LENGTH = AfterSignature(offsetof(EndRecord, commentLength));

// The zip64 end record: its size field (the bytes behind it), which must cover at least the
// fixed fields; the locator's fixed part and the offset it names.
constexpr uint16_t ZIP64_SIZE_FIELD = sizeof(uint64_t);
constexpr uint64_t ZIP64_END_LEAST =
    sizeof(Zip64EndRecord) - offsetof(Zip64EndRecord, versionMadeBy);
constexpr uint16_t LOCATOR_FIXED = sizeof(Zip64EndLocator) - ZIP_SIGNATURE_SIZE;
constexpr size_t LOCATOR_END_OFFSET = AfterSignature(offsetof(Zip64EndLocator, zip64EndOffset));

// The zip64 records come in one order, between the central directory and the end record:
// the zip64 end record, its locator, the end record. What the walk expects next.
enum class Expected { ANY, LOCATOR, END_RECORD };
Expected expected;
int64_t zip64EndAt;  // file offset of the zip64 end record the walk met

}  // namespace

void SkipArchiveBytes(uint64_t count) {
  // A relative seek takes a signed offset, so a count of 2^63 or more would move backwards,
  // where the walk could meet the same record again and again; it goes forward in steps
  // that fit. A seek the system refuses (a position past the largest it can hold) would
  // leave the walk short of where the archive says it is: that ends the pass.
  constexpr uint64_t LARGEST_STEP = INT64_MAX;
  while (count != 0) {
    uint64_t step = count < LARGEST_STEP ? count : LARGEST_STEP;
    if (FileSeek64(sfx.archiveFile, static_cast<int64_t>(step), 1) < 0) ShowReadError();
    count -= step;
  }
}

// The decoder's input in the program: the entry's data, where the walk has left the
// archive's position.
int16_t ReadEntryData(void* data, uint16_t count) {
  return FileRead(sfx.archiveFile, data, count);
}

void SetCursorShape(uintptr_t id) { SetCursor(LoadCursor(nullptr, id)); }

void ReadEntryName(uint16_t count, char* name) {
  // entryName holds 260 characters (PathUnits); a longer name is refused rather than cut, so
  // that two different long names can never be written to one short target.
  if (count > ENTRY_NAME_SIZE - 1) ShowFatal(MessageText(MSG_INVALID_HEADER));
  if (count != 0 && FileRead(sfx.archiveFile, name, count) != static_cast<int16_t>(count))
    ShowReadError();
  name[count] = '\0';
  if (PathUnits(name) > PATH_UNITS) ShowFatal(MessageText(MSG_INVALID_HEADER));
}

void SkipCentralHeader() {
  uint8_t header[CENTRAL_FIXED];
  if (FileRead(sfx.archiveFile, header, CENTRAL_FIXED) != CENTRAL_FIXED) ShowReadError();
  ReadEntryName(Get16(header + CENTRAL_NAME_LENGTH), sfx.entryName);
  RestoreEntryMode(header);
  SkipArchiveBytes(Get16(header + CENTRAL_EXTRA_LENGTH));
  SkipArchiveBytes(Get16(header + CENTRAL_COMMENT_LENGTH));
}

void SkipEndRecord() {
  uint8_t record[END_FIXED];
  if (FileRead(sfx.archiveFile, record, END_FIXED) != END_FIXED) ShowReadError();
  SkipArchiveBytes(Get16(record + END_COMMENT_LENGTH));
}

void SkipZip64EndRecord() {
  zip64EndAt = FileTell64(sfx.archiveFile);
  if (zip64EndAt < 0) ShowReadError();
  zip64EndAt -= ZIP_SIGNATURE_SIZE;
  uint8_t size[ZIP64_SIZE_FIELD];
  if (FileRead(sfx.archiveFile, size, ZIP64_SIZE_FIELD) != ZIP64_SIZE_FIELD) ShowReadError();
  uint64_t recordSize = Get64(size);
  if (recordSize < ZIP64_END_LEAST) ShowFatal(MessageText(MSG_INVALID_HEADER));
  SkipArchiveBytes(recordSize);
}

void SkipZip64Locator() {
  uint8_t locator[LOCATOR_FIXED];
  if (FileRead(sfx.archiveFile, locator, LOCATOR_FIXED) != LOCATOR_FIXED) ShowReadError();
  // The locator names the record the walk has just passed, or it points nowhere.
  if (Get64(locator + LOCATOR_END_OFFSET) != static_cast<uint64_t>(zip64EndAt))
    ShowFatal(MessageText(MSG_INVALID_HEADER));
}

void WalkArchive() {
  expected = Expected::ANY;
  zip64EndAt = -1;
  for (;;) {
    uint8_t signature[ZIP_SIGNATURE_SIZE];
    if (FileRead(sfx.archiveFile, signature, ZIP_SIGNATURE_SIZE) != ZIP_SIGNATURE_SIZE)
      ShowReadError();
    uint16_t kind = Get16(signature + 2);
    if (Get16(signature) != SIGNATURE_LOW) kind = 0;
    // Behind a zip64 end record only its locator, behind the locator only the end record.
    if ((expected == Expected::LOCATOR && kind != ZIP64_LOCATOR) ||
        (expected == Expected::END_RECORD && kind != END_RECORD))
      kind = 0;
    expected = Expected::ANY;
    switch (kind) {
      case ZIP64_END:
        SkipZip64EndRecord();
        expected = Expected::LOCATOR;
        break;
      case ZIP64_LOCATOR:
        if (zip64EndAt < 0) ShowFatal(MessageText(MSG_INVALID_HEADER));
        SkipZip64Locator();
        expected = Expected::END_RECORD;
        break;
      case LOCAL_HEADER:
        ExtractEntry();
        break;
      case CENTRAL_HEADER:
        SkipCentralHeader();
        break;
      case END_RECORD:
        SkipEndRecord();
        return;
      default:
        ShowFatal(MessageText(MSG_INVALID_HEADER));
    }
  }
}

int RunExtraction() {
  sfx.extracting = 1;
  ForgetKnownFolder();
  // Opens and folders below the target folder are made without following symbolic links,
  // so a link planted there by someone else cannot send an entry elsewhere. A folder that
  // the archive names (not the user) must not be one that another user has made.
  bool trusted = SetPathAnchor(sfx.targetFolder, sfx.targetChosen) != FALSE;
  SetCursorShape(IDC_WAIT);
  int code = Catch(sfx.unwindPoint, [trusted] {
    if (!trusted) {
      OemToAnsi(sfx.targetFolder, sfx.entryNameAnsi);
      wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_FOLDER_OF_ANOTHER_USER), sfx.entryNameAnsi);
      ShowFatal(sfx.messageBuffer);
    }
    ReadEntryOrigins();
    if (!FileSeekTo(sfx.archiveFile, StubHeader().archiveStart)) ShowFatal(MessageText(MSG_IO_ERROR));
    WalkArchive();
  });
  ForgetAesEntry();  // the keys of an entry the pass stopped in
  if (code != 0 && sfx.outputFile != 0) {
    // The partly written file stays on disk as far as it got, undated. Its close may still
    // fail as a write does; that is reported here, and the pass has stopped already.
    Catch(sfx.unwindPoint, [] { CloseOutputFile(); });
  }
  SetPathAnchor(nullptr, TRUE);
  SetCursorShape(IDC_ARROW);
  sfx.extracting = 0;
  return code;
}
