// DOS3Call on Windows: the system's table of services, answered by the Windows file API.
#include "platform/common/dos_services.h"
#include "platform/win32/dos_internal.h"

namespace dos {

WORD CodeFor(uint32_t systemError) {
  switch (systemError) {
    case 2: return DOS_FILE_NOT_FOUND;
    case 3: case 123: case 161: case 206: return DOS_PATH_NOT_FOUND;  // also a bad or too long name
    case 4: return DOS_TOO_MANY_OPEN;
    case 6: return DOS_INVALID_HANDLE;
    case 18: return DOS_NO_MORE_FILES;
    default: return DOS_ACCESS_DENIED;  // denied, sharing, locked, exists, read-only medium, ...
  }
}

std::wstring SystemPath(const void* name) {
  std::wstring path = w32::Wide(name ? static_cast<const char*>(name) : "");
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

}  // namespace dos

namespace {

const dos_services::SystemFiles files = {
    dos::OwnsHandle,    dos::OpenFile,      file_buffers::Close, file_buffers::Read,
    file_buffers::Write, dos::SetFileLength, dos::SeekFile,     dos::GetFileTime,
    dos::SetFileTime,   dos::MakeFolder,    dos::ChangeFolder, dos::FindFirst,
    dos::OtherPathForm, dos::SelectDrive,   dos::VolumeInfo,
};

}  // namespace

void DOS3Call(DosRegs& regs) { dos_services::Answer(files, regs); }
