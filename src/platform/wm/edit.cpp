// The EDIT class: a one-line field with a limit, a caret, a selection and password display.
//
// Typed characters replace the selection; the limit (EM_LIMITTEXT) counts characters of
// the whole text. Without ES_AUTOHSCROLL the field takes no more characters than it can
// show; with it the view scrolls to keep the caret in sight. The text kept is always the
// text typed: ES_PASSWORD changes only what is shown.
#include <algorithm>

#include "platform/wm/wm_internal.h"

constexpr WORD EN_CHANGE = 0x0300;

namespace {

int Columns(const Window* window) {
  RECT client = ClientRect(window);
  return std::max(1, (client.right - client.left) / WM_CHAR_WIDTH);
}

void Changed(Window* window, bool textChanged) {
  HWND hwnd = window->hwnd;
  if (window->style & ES_AUTOHSCROLL) {
    int columns = Columns(window);
    if (window->caret < window->scroll) window->scroll = window->caret;
    if (window->caret >= window->scroll + columns) window->scroll = window->caret - columns + 1;
  }
  MarkInvalid(window);
  NotifyDriver(hwnd);
  if (textChanged) NotifyParent(hwnd, EN_CHANGE);
}

void Collapse(Window* window, int caret) {
  int size = static_cast<int>(window->text.size());
  window->caret = std::clamp(caret, 0, size);
  window->selStart = window->selEnd = window->caret;
}

// Removes the selection; true when there was one.
bool DeleteSelection(Window* window) {
  if (window->selStart == window->selEnd) return false;
  window->text.erase(window->selStart, window->selEnd - window->selStart);
  Collapse(window, window->selStart);
  return true;
}

void Type(Window* window, char character) {
  size_t selected = static_cast<size_t>(window->selEnd - window->selStart);
  size_t room = static_cast<size_t>(window->limit);
  if (!(window->style & ES_AUTOHSCROLL))
    room = std::min(room, static_cast<size_t>(Columns(window)));
  if (window->text.size() - selected + 1 > room) return;  // full: the key is refused
  DeleteSelection(window);
  window->text.insert(window->text.begin() + window->caret, character);
  Collapse(window, window->caret + 1);
  Changed(window, true);
}

}  // namespace

LRESULT EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  int size = static_cast<int>(window->text.size());
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
      DefWindowProc(hwnd, message, wParam, lParam);
      window->scroll = 0;
      Collapse(window, 0);
      Changed(window, true);
      return TRUE;
    case EM_LIMITTEXT:
      window->limit = wParam ? static_cast<int>(wParam) : 0xFFFF;
      return 0;
    case EM_SETSEL: {
      int start = static_cast<int>(lParam & 0xFFFF), end = static_cast<int>((lParam >> 16) & 0xFFFF);
      if (end == 0xFFFF || end > size) end = size;
      start = std::min(start, end);
      window->selStart = start;
      window->selEnd = end;
      window->caret = end;
      Changed(window, false);
      return 0;
    }
    case WM_CHAR: {
      char character = static_cast<char>(wParam);
      if (character == '\b') {
        if (!DeleteSelection(window)) {
          if (window->caret == 0) return 0;
          window->text.erase(window->caret - 1, 1);
          Collapse(window, window->caret - 1);
        }
        Changed(window, true);
      } else if (static_cast<unsigned char>(character) >= 0x20 && character != 0x7F) {
        Type(window, character);
      }
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT: Collapse(window, window->caret - 1); break;
        case VK_RIGHT: Collapse(window, window->caret + 1); break;
        case VK_HOME: Collapse(window, 0); break;
        case VK_END: Collapse(window, size); break;
        case VK_DELETE:
          if (!DeleteSelection(window) && window->caret < size) window->text.erase(window->caret, 1);
          Changed(window, true);
          return 0;
        default: return 0;
      }
      Changed(window, false);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      if ((window = FindWindowRecord(hwnd))) {
        int column = static_cast<int>(static_cast<int16_t>(lParam & 0xFFFF)) / WM_CHAR_WIDTH;
        Collapse(window, window->scroll + column);
        Changed(window, false);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      MarkInvalid(window);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
