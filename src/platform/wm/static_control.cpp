// The STATIC class: labels (SS_LEFT, SS_CENTER), with or without '&' prefixes.
#include "platform/wm/wm_internal.h"

using namespace wm;

void wm::StripPrefix(const std::string& text, std::string* shown, int* underline, char* mnemonic) {
  // The shown text is never longer: it is made over a copy of the text.
  if (shown) *shown = text;
  if (underline) *underline = -1;
  if (mnemonic) *mnemonic = 0;
  size_t length = 0;  // of the text shown so far
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (++i >= text.size()) break;  // a lone '&' at the end shows nothing
      if (text[i] != '&') {
        if (underline && *underline < 0) *underline = static_cast<int>(length);
        if (mnemonic && !*mnemonic) *mnemonic = text[i];
      }
    }
    if (shown) (*shown)[length] = text[i];
    ++length;
  }
  if (shown) shown->erase(length);
}

LRESULT wm::StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return DLGC_STATIC;
  return DefWindowProc(hwnd, message, wParam, lParam);
}
