// RestoreEntryMode: the Unix mode that an entry made on Unix carries in its central header.
//
// The local header has no room for the mode, so it is applied when the walk passes the
// entry's central header, after all files have been written. The central name turns into
// the target path exactly as the local name did; the platform then acts only when the file
// at that path is one that this pass wrote, so an entry passed over, a folder entry or a
// central name that matches no written file changes nothing.
#include <cstring>

#include "extract/extract.h"
#include "spine/sfx_state.h"

namespace {

// Where the fields read here lie in the central header after its signature: the high byte
// of "version made by" and the high word of the external attributes, the mode.
constexpr size_t MADE_ON_AT = AfterSignature(offsetof(CentralHeaderRecord, versionMadeBy)) + 1;
constexpr size_t MODE_AT = AfterSignature(offsetof(CentralHeaderRecord, externalAttributes)) + 2;
constexpr uint16_t MODE_TYPE = 0170000;
constexpr uint16_t MODE_LINK = 0120000;
constexpr uint16_t MODE_EXECUTE = 0111;
constexpr size_t MAX_PATH_LENGTH = PATH_SIZE - 2;
constexpr size_t MAX_PATH_UNITS = PATH_UNITS - 1;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

void RestoreEntryMode(const uint8_t* centralHeader) {
  if (centralHeader[MADE_ON_AT] != MADE_ON_UNIX) return;
  uint16_t mode = Get16(centralHeader + MODE_AT);
  if ((mode & MODE_TYPE) != MODE_LINK && !(mode & MODE_EXECUTE)) return;
  size_t nameLength = strlen(sfx.entryName);
  if (nameLength == 0 || IsSeparator(sfx.entryName[nameLength - 1])) return;
  // A path too long to have been written is no file of this pass; BuildOutputPath would
  // end the pass over it. The length is the one BuildOutputPath will form.
  size_t folderLength = strlen(sfx.targetFolder);
  size_t length = folderLength + nameLength;
  size_t units = PathUnits(sfx.targetFolder) + PathUnits(sfx.entryName);
  if (folderLength != 0 && !IsSeparator(sfx.targetFolder[folderLength - 1])) {
    ++length;
    ++units;
  }
  if (folderLength != 0 && IsSeparator(sfx.entryName[0])) {
    --length;
    --units;
  }
  if (length > MAX_PATH_LENGTH || units > MAX_PATH_UNITS) return;
  MakeShortNameSafe();
  if (!BuildOutputPath()) return;
  ApplyUnixMode(sfx.entryName, mode);
}
