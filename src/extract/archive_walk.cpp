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
#include "spine/fatal.h"
#include "spine/sfx_state.h"


namespace {

constexpr uint16_t SIGNATURE_LOW = 0x4B50;  // "PK"
constexpr uint16_t LOCAL_HEADER = 0x0403;
constexpr uint16_t CENTRAL_HEADER = 0x0201;
constexpr uint16_t END_RECORD = 0x0605;

constexpr uint16_t CENTRAL_FIXED = 42;  // central directory header after its signature
constexpr uint16_t END_FIXED = 18;      // end record after its signature

uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

}  // namespace

void SkipArchiveBytes(uint32_t count) {
  // A relative seek takes a signed offset, so a count of 2 GiB or more would move backwards,
  // where the walk could meet the same record again and again; it goes forward in steps
  // that fit (up to three for 4 GiB - 1).
  constexpr uint32_t LARGEST_STEP = 0x7FFFFFFF;
  while (count != 0) {
    uint32_t step = count < LARGEST_STEP ? count : LARGEST_STEP;
    FileSeek(sfx.archiveFile, static_cast<int32_t>(step), 1);
    count -= step;
  }
}

void SetCursorShape(uintptr_t id) { SetCursor(LoadCursor(nullptr, id)); }

void ReadEntryName(uint16_t count, char* name) {
  // entryName holds 260 characters; a longer name is refused rather than cut, so that two
  // different long names can never be written to one short target.
  if (count > ENTRY_NAME_SIZE - 1) ShowFatal(MessageText(25));
  if (count != 0 && FileRead(sfx.archiveFile, name, count) != static_cast<int16_t>(count))
    ShowReadError();
  name[count] = '\0';
}

void SkipCentralHeader() {
  uint8_t header[CENTRAL_FIXED];
  if (FileRead(sfx.archiveFile, header, CENTRAL_FIXED) != CENTRAL_FIXED) ShowReadError();
  ReadEntryName(Word(header + 24), sfx.entryName);
  RestoreEntryMode(header);
  SkipArchiveBytes(Word(header + 26));
  SkipArchiveBytes(Word(header + 28));
}

void SkipEndRecord() {
  uint8_t record[END_FIXED];
  if (FileRead(sfx.archiveFile, record, END_FIXED) != END_FIXED) ShowReadError();
  SkipArchiveBytes(Word(record + 16));
}

void WalkArchive() {
  for (;;) {
    uint8_t signature[4];
    if (FileRead(sfx.archiveFile, signature, 4) != 4) ShowReadError();
    uint16_t kind = Word(signature + 2);
    if (Word(signature) != SIGNATURE_LOW) kind = 0;
    switch (kind) {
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
        ShowFatal(MessageText(25));
    }
  }
}

int RunExtraction() {
  sfx.extracting = 1;
  ForgetKnownFolder();
  // Opens and folders below the target folder are made without following symbolic links,
  // so a link planted there by someone else cannot send an entry elsewhere.
  SetPathAnchor(sfx.targetFolder);
  SetCursorShape(IDC_WAIT);
  int code = Catch(sfx.unwindPoint, [] {
    if (!FileSeekTo(sfx.archiveFile, StubHeader().archiveStart)) ShowFatal(MessageText(31));
    WalkArchive();
  });
  ForgetAesEntry();  // the keys of an entry the pass stopped in
  if (code != 0 && sfx.outputFile != 0) {
    // The partly written file stays on disk as far as it got, undated.
    FileClose(sfx.outputFile);
    sfx.outputFile = 0;
  }
  SetPathAnchor(nullptr);
  SetCursorShape(IDC_ARROW);
  sfx.extracting = 0;
  return code;
}
