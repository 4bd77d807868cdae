// The name and folder services on Windows: folders, finds, path forms, drives and the
// volume query.
#include "platform/common/dos_services.h"
#include "platform/win32/dos_internal.h"

namespace dos {

// Through the path anchor, so no folder is made through a link.
WORD MakeFolder(const char* name) {
  std::wstring path = SystemPath(name);
  if (path.empty()) return DOS_PATH_NOT_FOUND;
  if (WORD code = CheckForWriting(path)) return code;
  uint32_t error = 0;
  if (w32::MakeFolder(path, error)) {
    if (w32::FileId id{}; w32::IdentityOf(path, id)) NoteMade(path, id);
    return 0;
  }
  return error == 183 ? DOS_ACCESS_DENIED : CodeFor(error);  // 183: it exists already
}

WORD ChangeFolder(const char* name) {
  std::wstring path = SystemPath(name);
  uint32_t error = 0;
  return !path.empty() && w32::ChangeFolder(path, error) ? 0 : DOS_PATH_NOT_FOUND;
}

// The first entry matching path. A missing name is 2 when its folder exists and 3 when it
// does not.
WORD FindFirst(const char* name, dos_services::Found& answer) {
  std::wstring path = SystemPath(name);
  if (path.empty()) return DOS_FILE_NOT_FOUND;
  w32::Found found{};
  uint32_t error = 0;
  if (!w32::FindFirst(path, found, error)) {
    WORD code = CodeFor(error);
    // A name below a folder that the pass made under another name is taken: there is
    // something there, as far as the pass is concerned (made_names.cpp).
    if ((code != DOS_FILE_NOT_FOUND && code != DOS_PATH_NOT_FOUND) || !LandsOnOtherName(path, false)) return code;
    found = w32::Found{w32::ATTR_ARCHIVE, 0, 0, 0, 0, path.substr(path.find_last_of(L'\\') + 1)};
  }
  answer = dos_services::Found{static_cast<BYTE>(found.attributes & 0x37), found.created, found.accessed,
                               found.written, found.size, 0, 0, w32::Utf8(found.name)};
  w32::DosTimeOf(found.written, answer.date, answer.time);
  return 0;
}

std::string OtherPathForm(const char* name, bool shortForm) {
  std::wstring system = SystemPath(name);
  std::wstring other = shortForm ? w32::ShortPath(system) : w32::LongPath(system);
  return other.empty() ? std::string() : w32::Utf8(other);
}

// Naming a drive alone makes the folder last current on it the process's current folder.
void SelectDrive(WORD drive) {
  std::wstring name{static_cast<wchar_t>(L'A' + drive), L':'};
  uint32_t error = 0;
  w32::ChangeFolder(name, error);
}

// Long names where the volume takes names longer than 8.3; case kept.
WORD VolumeInfo(const char* root, dos_services::Volume& volume) {
  std::wstring fileSystem;
  uint32_t longest = 0;
  if (!w32::VolumeInfo(SystemPath(root), fileSystem, longest)) return DOS_PATH_NOT_FOUND;
  volume.fileSystem = w32::Utf8(fileSystem);
  volume.flags = longest > 12 ? 0x4002 : 0x0002;
  volume.longestName = static_cast<WORD>(longest);
  return 0;
}

}  // namespace dos
