// The translation between the 3.x message layout of the program and the 32-bit one of
// the system (see user_internal.h).
#include <cwctype>

#include "platform/win32/user_internal.h"

namespace user {

namespace {

// The system's numbers for the messages that the 3.x layout counts from WM_USER.
constexpr UINT SYS_BM_GETCHECK = 0x00F0;  // BM_GETCHECK .. BM_SETSTYLE follow in order
constexpr UINT SYS_EM_SETSEL = 0x00B1;
constexpr UINT SYS_EM_LIMITTEXT = 0x00C5;

enum class Kind { Button, Edit, Other };

Kind KindOf(HWND hwnd) {
  std::wstring name = w32::ClassName(hwnd);
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  if (name == L"button") return Kind::Button;
  if (name == L"edit") return Kind::Edit;
  return Kind::Other;
}

}  // namespace

Message ToSystem(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // The control's handle does not fit the 3.x lParam; the procedures read only the id.
    WPARAM notification = (static_cast<uintptr_t>(lParam) >> 16) & 0xFFFF;
    return {WM_COMMAND, (wParam & 0xFFFF) | (notification << 16), 0};
  }
  if (message < WM_USER || message > EM_LIMITTEXT || ProcedureOf(target)) return {message, wParam, lParam};
  switch (KindOf(target)) {
    case Kind::Button:
      if (message <= BM_SETSTYLE) return {SYS_BM_GETCHECK + (message - BM_GETCHECK), wParam, lParam};
      break;
    case Kind::Edit:
      if (message == EM_LIMITTEXT) return {SYS_EM_LIMITTEXT, wParam, 0};
      if (message == EM_SETSEL) {
        // 3.x: start in the low word, end in the high word, where 0x7FFF and above mean
        // the end of the text.
        auto start = static_cast<WPARAM>(lParam & 0xFFFF);
        auto end = static_cast<LPARAM>((lParam >> 16) & 0xFFFF);
        return {SYS_EM_SETSEL, start, end >= 0x7FFF ? -1 : end};
      }
      break;
    case Kind::Other:
      break;
  }
  return {message, wParam, lParam};
}

Message FromSystem(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    auto control = static_cast<LPARAM>(static_cast<uintptr_t>(lParam) & 0xFFFF);
    auto notification = static_cast<LPARAM>((wParam >> 16) & 0xFFFF);
    return {WM_COMMAND, wParam & 0xFFFF, control | (notification << 16)};
  }
  return {message, wParam, lParam};
}

}  // namespace user
