// The path anchor on Windows: below the target folder nothing is written through a link
// or junction, and no name leaves the folder or means a device or a stream.
#include <cwctype>
#include <string>
#include <vector>

#include "platform/win32/dos_internal.h"

namespace {

std::wstring anchor;  // the target folder, '\' separated, with no separator at its end

bool SameText(const std::wstring& a, size_t length, const std::wstring& b) {
  if (length != b.size() || a.size() < length) return false;
  for (size_t i = 0; i < length; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

}  // namespace

// Who chose the folder makes no difference here: the folders of a Windows machine that
// other users share are guarded by their access lists, not by who made them.
BOOL SetPathAnchor(const char* folder, BOOL) {
  anchor = folder ? dos::SystemPath(folder) : std::wstring();
  while (anchor.size() > 1 && anchor.back() == L'\\' && anchor[anchor.size() - 2] != L':') anchor.pop_back();
  dos::ForgetMade();
  return TRUE;
}

namespace dos {

size_t AnchorLength(const std::wstring& path) {
  if (anchor.empty()) return 0;
  size_t length = anchor.size();
  bool below = SameText(path, length, anchor) && path.size() > length &&
               (path[length] == L'\\' || anchor.back() == L'\\');
  return below ? length : 0;
}

WORD CheckForWriting(const std::wstring& path) {
  size_t length = AnchorLength(path);
  if (length == 0) return 0;
  if (IsSpecialName(w32::Utf8(path.substr(length)).c_str())) return DOS_ACCESS_DENIED;
  size_t start = path[length] == L'\\' ? length + 1 : length;
  for (size_t i = start; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != L'\\') continue;
    std::wstring component = path.substr(start, i - start);
    if (component == L"..") return DOS_ACCESS_DENIED;
    if (i < path.size() && !component.empty()) {
      // A folder on the way: a link or junction there would lead out of the target.
      uint32_t error = 0;
      uint32_t attributes = w32::Attributes(path.substr(0, i), error);
      if (attributes != w32::NO_ATTRIBUTES && (attributes & w32::ATTR_REPARSE)) return DOS_ACCESS_DENIED;
    }
    start = i + 1;
  }
  return 0;
}

}  // namespace dos
