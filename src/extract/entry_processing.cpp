// One local file header: its name, its target path, and the chain of decisions that lets the
// entry be written or passes over its data.
//
// Whatever the decisions, the entry is consumed whole: header, name, extra field, data and
// data descriptor, so that the walk finds the next signature right behind it.
#include <cstring>

#include "crypt/traditional.h"
#include "extract/extract.h"
#include "format/little_endian.h"
#include "fileio/file_io.h"
#include "fileio/names.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "ui/progress.h"

namespace {

// 259 characters (PathUnits): what the file services accept; the bytes they take in UTF-8.
constexpr size_t MAX_PATH_UNITS = PATH_UNITS - 1;
constexpr int MAX_PATH_LENGTH = PATH_SIZE - 2;
constexpr uint16_t DESCRIPTOR_SIZE = sizeof(DataDescriptorRecord);  // taken to have its signature
// In a zip64 descriptor (24 bytes): the uncompressed size, behind signature, CRC and the
// compressed size.
constexpr size_t ZIP64_DESCRIPTOR_UNCOMPRESSED = 16;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

void ReadLocalHeader() {
  uint8_t raw[LOCAL_HEADER_FIXED];
  if (FileRead(sfx.archiveFile, raw, sizeof raw) != sizeof raw) ShowReadError();
  sfx.localHeader = DecodeLocalHeader(raw);
}

// The entry's data descriptor has 8-byte sizes: its local header has a zip64 block.
bool entryHasZip64;


// True when name holds a component that is exactly ".." between separators or at an end.
bool HasParentComponent(const char* name) {
  const char* start = name;
  for (const char* p = name;; ++p) {
    if (*p == '\0' || IsSeparator(*p)) {
      if (p - start == 2 && start[0] == '.' && start[1] == '.') return true;
      if (*p == '\0') return false;
      start = p + 1;
    }
  }
}

// The folder proven to exist by the previous entry of this pass, so that entries in the same
// folder cost no look-ups of the folders above them.
char knownFolder[PATH_SIZE];
size_t knownLength;

// What CheckInUse found at the current entry's target path.
bool targetLookedUp;
int16_t targetFound;

// DecodeEntryName put '_' in place of a character of the current name.
bool nameReplaced;

// A name that would leave the target folder or names no file is passed over: the user is
// not asked, but told where someone can be told without waiting (batch).
void NoteUnsafeName() {
  OemToAnsi(sfx.entryName, sfx.entryNameAnsi);
  wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_UNSAFE_NAME), sfx.entryNameAnsi);
  ShowNote(title, sfx.messageBuffer);
}

}  // namespace

bool DecodeEntryName(uint16_t flags, bool madeOnUnix) {
  bool utf8 = (flags & FLAG_UTF8) != 0 || (madeOnUnix && IsUtf8Name(sfx.entryName));
  if (!ZipNameToOem(sfx.entryName, ENTRY_NAME_SIZE, utf8)) return false;
  nameReplaced = ReplaceUnheldNameChars(sfx.entryName);
  return true;
}

bool EntryNameReplaced() { return nameReplaced; }

void ForgetKnownFolder() {
  knownFolder[0] = '\0';
  knownLength = 0;
}

bool IsBadNameChar(uint8_t c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '"': case '*': case '+': case ',': case '/': case ';': case '<':
    case '=': case '>': case '?': case '[': case ']': case '|':
      return true;
    default:
      return false;
  }
}

void MakeShortNameSafe() {
  if (VolumeHasLongNames()) return;
  OemToAnsi(sfx.entryName, sfx.entryNameAnsi);
  for (char* p = sfx.entryNameAnsi; *p; ++p) {
    if (*p == '/')
      *p = '\\';
    else if (IsBadNameChar(static_cast<uint8_t>(*p)))
      *p = '_';
  }
  AnsiToOem(sfx.entryNameAnsi, sfx.entryName);
}

bool BuildOutputPath() {
  if (HasParentComponent(sfx.entryName) || IsSpecialName(sfx.entryName)) return false;
  // A name whose file part is empty or "." would name the folder itself, never a file.
  const char* filePart = PathFileName(sfx.entryName);
  if (filePart[0] == '\0' || (filePart[0] == '.' && filePart[1] == '\0')) return false;

  const char* name = sfx.entryName;
  char path[sizeof sfx.targetFolder + ENTRY_NAME_SIZE + 1];
  size_t length = 0;
  if (sfx.targetFolder[0] != '\0') {
    length = strlen(sfx.targetFolder);
    memcpy(path, sfx.targetFolder, length);
    if (!IsSeparator(path[length - 1])) path[length++] = '\\';
    if (IsSeparator(*name)) ++name;
  } else {
    // With no folder to prefix, a leading separator would make the name absolute.
    while (IsSeparator(*name)) ++name;
  }
  size_t nameLength = strlen(name);
  memcpy(path + length, name, nameLength + 1);
  for (char* p = path; *p; ++p)
    if (*p == '/') *p = '\\';
  if (length + nameLength > MAX_PATH_LENGTH || PathUnits(path) > MAX_PATH_UNITS) {
    // The archive is sound; it is the target that the file services cannot take.
    OemToAnsi(path, path);
    wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_PATH_TOO_LONG), path);
    ShowFatal(sfx.messageBuffer);
  }
  memcpy(sfx.entryName, path, length + nameLength + 1);
  return true;
}

bool CheckInUse(const char* path) {
  // Only a file that exists can be a loaded module, and asking whether it exists is far
  // cheaper than looking through the loaded modules; ConfirmOverwrite reuses the answer.
  int16_t found = FileExists(path);
  if (path == sfx.entryName) {
    targetLookedUp = true;
    targetFound = found;
  }
  if (found != 0) return false;
  char moduleName[PATH_SIZE];
  moduleName[0] = '\0';
  HMODULE module = GetModuleHandle(path);
  if (module) GetModuleFileName(module, moduleName, PATH_SIZE);
  if (lstrcmpi(path, moduleName) != 0) return false;
  OemToAnsi(path, sfx.entryNameAnsi);
  wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_FILE_IN_USE), sfx.entryNameAnsi);
  if (MessageBox(sfx.mainDialog, sfx.messageBuffer, title, MB_OKCANCEL) == IDOK) return true;
  Throw(sfx.unwindPoint, 1);
}

bool MakeParentDirs() {
  char buffer[PATH_SIZE];
  lstrcpyn(buffer, sfx.entryName, PATH_SIZE);
  char* end = PathFileName(buffer);
  size_t parentLength = end > buffer ? static_cast<size_t>(end - buffer - 1) : 0;

  char* scan = IsSeparator(buffer[0]) ? buffer + 1 : buffer;
  // The folder the previous entry proved to exist, and every folder above it, need no second
  // look: the scan starts behind the longest leading run of whole folders both paths share.
  size_t shared = 0;
  for (size_t i = 0; i <= knownLength && i <= parentLength; ++i) {
    bool knownEnds = i == knownLength || IsSeparator(knownFolder[i]);
    if (knownEnds && IsSeparator(buffer[i])) shared = i;
    if (i == knownLength || buffer[i] != knownFolder[i]) break;
  }
  if (shared != 0) scan = buffer + shared + 1;

  for (char* p = scan; p < end; ++p) {
    if (!IsSeparator(*p)) continue;
    *p = '\0';
    bool isDrive = p - buffer == 2 && buffer[1] == ':';
    if (FileExists(buffer) != 0 && !isDrive && MakeDir(buffer) != 0) {
      OemToAnsi(buffer, buffer);
      wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_CANNOT_CREATE_FOLDER), buffer);
      ShowFatal(sfx.messageBuffer);
    }
    *p = '\\';
  }

  memcpy(knownFolder, buffer, parentLength);
  knownFolder[parentLength] = '\0';
  knownLength = parentLength;
  return true;
}

bool ConfirmOverwrite() {
  // Folders made since CheckInUse looked cannot have brought the file itself into being.
  bool lookedUp = targetLookedUp;
  targetLookedUp = false;
  // A name that had characters replaced may have met the file of another entry whose
  // name differs only there: such a file is never replaced unasked, whatever overwriteAll.
  if (sfx.overwriteAll && !nameReplaced) return true;
  if ((lookedUp ? targetFound : FileExists(sfx.entryName)) != 0) return true;
  if (sfx.meterShown) ShowProgress();
  OemToAnsi(sfx.entryName, sfx.entryNameAnsi);
  wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_ASK_OVERWRITE), sfx.entryNameAnsi);
  int answer = MessageBox(sfx.mainDialog, sfx.messageBuffer, title, MB_YESNOCANCEL);
  if (answer == IDCANCEL) Throw(sfx.unwindPoint, 1);
  return answer == IDYES;
}

namespace {

// A folder entry makes its folder, as the folders of a file's path are made: the name
// without its trailing separators goes through the same checks, then every folder of it
// is made. Nothing is counted.
void MakeEntryFolder() {
  MakeShortNameSafe();
  size_t length = strlen(sfx.entryName);
  while (length != 0 && IsSeparator(sfx.entryName[length - 1])) sfx.entryName[--length] = '\0';
  if (length == 0 || !BuildOutputPath()) return;
  lstrcat(sfx.entryName, "\\");
  MakeParentDirs();
}

}  // namespace

void ExtractEntry() {
  targetLookedUp = false;
  ReadLocalHeader();
  const LocalFileHeader& h = sfx.localHeader;
  EntryEncrypted() = (h.flags & FLAG_ENCRYPTED) ? 1 : 0;
  sfx.entryHasDescriptor = (h.flags & FLAG_DESCRIPTOR) ? 1 : 0;
  ReadEntryName(h.nameLength, sfx.entryName);
  if (!DecodeEntryName(h.flags, NextEntryMadeOnUnix())) {
    // Its characters take more bytes in this system's form than a name may have.
    wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_PATH_TOO_LONG), sfx.entryName);
    ShowFatal(sfx.messageBuffer);
  }
  entryHasZip64 = ReadExtraField(h.extraLength);
  sfx.compressedLeft = h.compressedSize;
  uint16_t descriptorSize = entryHasZip64 ? ZIP64_DESCRIPTOR_SIZE : DESCRIPTOR_SIZE;

  size_t nameLength = strlen(sfx.entryName);
  bool folderEntry = nameLength != 0 && IsSeparator(sfx.entryName[nameLength - 1]);
  // Folder entries carry no data in the archives we read; one that does is passed over
  // below like any entry that is not written.
  bool write = false;
  if (folderEntry) {
    // A listing or a test makes no folder; a pass makes the (empty) folder of the entry.
    if (sfx.passKind != PASS_LISTS && sfx.passKind != PASS_TESTS) MakeEntryFolder();
  } else {
    MakeShortNameSafe();
    if (sfx.passKind == PASS_LISTS) {
      ListEntry();
    } else if (!BuildOutputPath()) {
      NoteUnsafeName();
    } else if (sfx.passKind == PASS_TESTS) {
      // Every entry that a pass would write is decoded and checked; nothing on disk is
      // looked at, so no question about a file is asked.
      write = true;
    } else {
      write = !CheckInUse(sfx.entryName) && MakeParentDirs() && ConfirmOverwrite();
    }
    if (write) {
      if (EntryEncrypted() && !CheckEntryPassword())
        ShowFatal(MessageText(sfx.password ? MSG_WRONG_PASSWORD : MSG_NO_PASSWORD));
      ExtractFile();
    }
  }
  // Whatever the byte source or the decision left unread of the data is passed over, so
  // the walk stays in step even when a stream ends before its compressed size.
  SkipArchiveBytes(sfx.compressedLeft);
  if (write && WrittenSizeFromDescriptor()) {
    // The size comes after the data: the descriptor's signature, CRC, sizes (8 bytes
    // each behind a zip64 local header).
    uint8_t descriptor[ZIP64_DESCRIPTOR_SIZE];
    if (FileRead(sfx.archiveFile, descriptor, descriptorSize) != static_cast<int16_t>(descriptorSize))
      ShowReadError();
    if (Get32(descriptor) == DESCRIPTOR_SIGNATURE)
      CheckWrittenSize(entryHasZip64
                           ? Get64(descriptor + ZIP64_DESCRIPTOR_UNCOMPRESSED)
                           : Get32(descriptor + offsetof(DataDescriptorRecord, uncompressedSize)));
  } else if (sfx.entryHasDescriptor) {
    SkipArchiveBytes(descriptorSize);
  }
}
