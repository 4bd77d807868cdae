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
constexpr uint16_t EXTRA_BLOCK_HEADER = 4;  // id and data size, 16 bits each
constexpr uint16_t ZIP64_SIZES = 16;        // the two 8-byte sizes of a local zip64 block

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

void ReadLocalHeader() {
  uint8_t raw[LOCAL_HEADER_FIXED];
  if (FileRead(sfx.archiveFile, raw, sizeof raw) != sizeof raw) ShowReadError();
  sfx.localHeader = DecodeLocalHeader(raw);
}

// The entry's data descriptor has 8-byte sizes: its local header has a zip64 block.
bool entryHasZip64;

// Reads the extra field of the local header just read (extraLength bytes, at the archive's
// position) for the zip64 block where a size is at the mark, and puts its values in place:
// a block of 16 bytes or more holds both sizes (uncompressed, compressed), and a size that
// is not at the mark must agree with it; a shorter block holds the marked ones in that
// order. Other blocks are passed over. A marked size without its value in the block, a
// size that disagrees, or blocks that do not add up to the field are a corrupt header: a
// size guessed would make the walk lose its step. Without a zip64 block the fields are
// the sizes, the mark included, as in an archive without zip64.
void ReadZip64Sizes(LocalFileHeader& h) {
  bool uncompressedMarked = h.uncompressedSize == ZIP64_MARK;
  bool compressedMarked = h.compressedSize == ZIP64_MARK;
  uint16_t left = h.extraLength;
  bool found = false;
  while (left >= EXTRA_BLOCK_HEADER) {
    uint8_t block[EXTRA_BLOCK_HEADER];
    if (FileRead(sfx.archiveFile, block, EXTRA_BLOCK_HEADER) != EXTRA_BLOCK_HEADER) ShowReadError();
    left = static_cast<uint16_t>(left - EXTRA_BLOCK_HEADER);
    uint16_t id = Get16(block), size = Get16(block + 2);
    if (size > left) ShowFatal(MessageText(MSG_INVALID_HEADER));
    left = static_cast<uint16_t>(left - size);
    if (id != ZIP64_EXTRA || found) {
      SkipArchiveBytes(size);
      continue;
    }
    found = true;
    uint8_t values[ZIP64_SIZES];
    uint16_t taken = size < ZIP64_SIZES ? size : ZIP64_SIZES;
    if (taken != 0 && FileRead(sfx.archiveFile, values, taken) != static_cast<int16_t>(taken))
      ShowReadError();
    SkipArchiveBytes(size - taken);
    if (taken == ZIP64_SIZES) {
      uint64_t uncompressed = Get64(values), compressed = Get64(values + 8);
      if ((!uncompressedMarked && uncompressed != h.uncompressedSize) ||
          (!compressedMarked && compressed != h.compressedSize))
        ShowFatal(MessageText(MSG_INVALID_HEADER));
      h.uncompressedSize = uncompressed;
      h.compressedSize = compressed;
      continue;
    }
    uint16_t next = 0;
    uint64_t* marked[2] = {uncompressedMarked ? &h.uncompressedSize : nullptr,
                           compressedMarked ? &h.compressedSize : nullptr};
    for (uint64_t* value : marked) {
      if (!value) continue;
      if (next + 8 > taken) ShowFatal(MessageText(MSG_INVALID_HEADER));
      *value = Get64(values + next);
      next = static_cast<uint16_t>(next + 8);
    }
  }
  SkipArchiveBytes(left);
  entryHasZip64 = found;
}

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

// A name that would leave the target folder or names no file is passed over: the user is
// not asked, but told where someone can be told without waiting (batch).
void NoteUnsafeName() {
  OemToAnsi(sfx.entryName, sfx.entryNameAnsi);
  wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_UNSAFE_NAME), sfx.entryNameAnsi);
  ShowNote(title, sfx.messageBuffer);
}

}  // namespace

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
    wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_CANNOT_CREATE_FILE), path);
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
  if (sfx.overwriteAll) return true;
  if ((lookedUp ? targetFound : FileExists(sfx.entryName)) != 0) return true;
  if (sfx.meterShown) ShowProgress();
  OemToAnsi(sfx.entryName, sfx.entryNameAnsi);
  wsprintfN(sfx.messageBuffer, MESSAGE_BUFFER_SIZE, MessageText(MSG_ASK_OVERWRITE), sfx.entryNameAnsi);
  int answer = MessageBox(sfx.mainDialog, sfx.messageBuffer, title, MB_YESNOCANCEL);
  if (answer == IDCANCEL) Throw(sfx.unwindPoint, 1);
  return answer == IDYES;
}

void ExtractEntry() {
  targetLookedUp = false;
  ReadLocalHeader();
  const LocalFileHeader& h = sfx.localHeader;
  EntryEncrypted() = (h.flags & FLAG_ENCRYPTED) ? 1 : 0;
  sfx.entryHasDescriptor = (h.flags & FLAG_DESCRIPTOR) ? 1 : 0;
  ReadEntryName(h.nameLength, sfx.entryName);
  if (!ZipNameToOem(sfx.entryName, ENTRY_NAME_SIZE, (h.flags & FLAG_UTF8) != 0)) ShowFatal(MessageText(MSG_INVALID_HEADER));
  entryHasZip64 = false;
  if (h.compressedSize == ZIP64_MARK || h.uncompressedSize == ZIP64_MARK)
    ReadZip64Sizes(sfx.localHeader);
  else
    SkipArchiveBytes(h.extraLength);
  sfx.compressedLeft = h.compressedSize;
  uint16_t descriptorSize = entryHasZip64 ? ZIP64_DESCRIPTOR_SIZE : DESCRIPTOR_SIZE;

  size_t nameLength = strlen(sfx.entryName);
  bool folderEntry = nameLength != 0 && IsSeparator(sfx.entryName[nameLength - 1]);
  // Folder entries carry no data in the archives we read; one that does is passed over
  // below like any entry that is not written.
  if (folderEntry && sfx.compressedLeft == 0 && !sfx.entryHasDescriptor) return;

  if (!folderEntry) MakeShortNameSafe();

  bool write = false;
  if (!folderEntry) {
    if (BuildOutputPath())
      write = !CheckInUse(sfx.entryName) && MakeParentDirs() && ConfirmOverwrite();
    else
      NoteUnsafeName();
  }
  if (write) {
    if (EntryEncrypted() && !CheckEntryPassword())
      ShowFatal(MessageText(sfx.password ? MSG_WRONG_PASSWORD : MSG_NO_PASSWORD));
    ExtractFile();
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
