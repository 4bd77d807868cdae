// The STATIC class: labels (SS_LEFT, SS_CENTER), with or without '&' prefixes.
#include "platform/wm/wm_internal.h"

std::string StripPrefix(const std::string& text, int* underline, char* mnemonic) {
  std::string shown;
  if (underline) *underline = -1;
  if (mnemonic) *mnemonic = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      shown += text[i];
      continue;
    }
    if (++i >= text.size()) break;  // a lone '&' at the end shows nothing
    if (text[i] != '&') {
      if (underline && *underline < 0) *underline = static_cast<int>(shown.size());
      if (mnemonic && !*mnemonic) *mnemonic = text[i];
    }
    shown += text[i];
  }
  return shown;
}

LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return DLGC_STATIC;
  return DefWindowProc(hwnd, message, wParam, lParam);
}
