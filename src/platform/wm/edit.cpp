// The EDIT class: a one-line field with a limit, a caret, a selection and password display.
//
// The text is bytes whose characters are UTF-8 (platform/common/screen_text.h). The caret,
// both ends of the selection and the first character shown are byte offsets that always
// lie between two characters: Left, Right, Backspace, Delete and a click move over or
// remove whole characters, and EM_SETSEL is taken to the nearest such places. A character
// of several bytes arrives as one WM_CHAR per byte, as a double-byte character does on
// Windows; the field keeps its first bytes until it is whole and then takes it as one.
//
// Shift with a key that moves the caret, or with a click, moves the caret and keeps the other
// end of the selection where it was (the anchor); a drag selects from where the button went
// down; a double click selects the word under it (a run of characters between blanks, or a
// run of blanks). Typed characters replace the selection; controls are never typed. The limit
// (EM_LIMITTEXT) counts the bytes of the whole text, and a character that would pass it is
// refused whole. Without ES_AUTOHSCROLL the field takes no more characters than it can
// show; with it the view scrolls to keep the caret in sight. The text kept is always the
// text typed: ES_PASSWORD changes only what is shown.
#include <algorithm>
#include <cstring>

#include "platform/common/screen_text.h"
#include "platform/wm/wm_internal.h"

using namespace wm;

constexpr WORD EN_CHANGE = 0x0300;

int wm::CharacterIndex(const std::vector<size_t>& starts, int offset) {
  return static_cast<int>(std::lower_bound(starts.begin(), starts.end(),
                                           static_cast<size_t>(std::max(0, offset))) -
                          starts.begin());
}

namespace {

// Where the text starts: a bordered field keeps one character cell on each side for its
// edge (WM_EDIT_INSET), so a click and the scrolling count from where the text is shown.
int Inset(const Window* window) { return (window->style & WS_BORDER) ? WM_EDIT_INSET : 0; }

int Columns(const Window* window) {
  RECT client = ClientRect(window);
  return std::max(1, (client.right - client.left - 2 * Inset(window)) / WM_CHAR_WIDTH);
}

// The cells of the characters in the bytes [from, to) of text.
int Cells(const std::string& text, size_t from, size_t to) {
  return WmTextCells(std::string_view(text).substr(from, to - from));
}

void Changed(Window* window, bool textChanged) {
  HWND hwnd = window->hwnd;
  if (window->style & ES_AUTOHSCROLL) {
    // The first character shown moves on until the caret's character (one cell at the
    // end) fits in the columns after it.
    const std::string& text = window->text;
    int columns = Columns(window);
    size_t caret = static_cast<size_t>(window->caret);
    size_t first = std::min(static_cast<size_t>(window->scroll), caret);
    int caretCells = caret < text.size()
                         ? WmCharacterCells({text.data() + caret, NextCharacter(text, caret) - caret})
                         : 1;
    while (first < caret && Cells(text, first, caret) + caretCells > columns)
      first = NextCharacter(text, first);
    window->scroll = static_cast<int>(first);
  }
  MarkInvalid(window);
  NotifyDriver(hwnd);
  if (textChanged) NotifyParent(hwnd, EN_CHANGE);
}

// The caret at offset (taken to the start of its character), no selection.
void Collapse(Window* window, int offset) {
  window->caret = static_cast<int>(
      CharacterStartAt(window->text, static_cast<size_t>(std::max(0, offset))));
  window->selStart = window->selEnd = window->caret;
}

// The selection from anchor to caret, in either order; the caret stays at caret.
void Select(Window* window, int anchor, int caret) {
  window->caret = caret;
  window->selStart = std::min(anchor, caret);
  window->selEnd = std::max(anchor, caret);
}

// The end of the selection that the caret is not at.
int Anchor(const Window* window) {
  return window->caret == window->selStart ? window->selEnd : window->selStart;
}

// The place of the caret for the pointer at lParam: the column counts cells from the first
// character shown, and the caret goes before the character in that cell.
int OffsetAt(const Window* window, LPARAM lParam) {
  int x = static_cast<int>(static_cast<int16_t>(lParam & 0xFFFF)) - Inset(window);
  int column = std::max(0, x) / WM_CHAR_WIDTH;
  const std::string& text = window->text;
  size_t at = static_cast<size_t>(window->scroll);
  for (int cells = 0; at < text.size(); at = NextCharacter(text, at)) {
    cells += Cells(text, at, NextCharacter(text, at));
    if (cells > column) break;
  }
  return static_cast<int>(at);
}

// Selects the run of blanks or of other characters that holds the character at at (the one
// before it at the end of the text).
void SelectWord(Window* window, size_t at) {
  const std::string& text = window->text;
  if (at == text.size() && at) at = PreviousCharacter(text, at);
  bool blank = at < text.size() && text[at] == ' ';
  size_t from = at, to = at;
  while (from && (text[PreviousCharacter(text, from)] == ' ') == blank)
    from = PreviousCharacter(text, from);
  while (to < text.size() && (text[to] == ' ') == blank) to = NextCharacter(text, to);
  Select(window, static_cast<int>(from), static_cast<int>(to));
}

// Removes the bytes [from, to) (whole characters); the caret where they were.
void Cut(Window* window, int from, int to) {
  window->text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
  Collapse(window, from);
}

// Removes the selection; true when there was one.
bool DeleteSelection(Window* window) {
  if (window->selStart == window->selEnd) return false;
  Cut(window, window->selStart, window->selEnd);
  return true;
}

void Type(Window* window, std::string_view character) {
  if (IsScreenControl(character)) return;
  const std::string& text = window->text;
  size_t selected = static_cast<size_t>(window->selEnd - window->selStart);
  if (text.size() - selected + character.size() > static_cast<size_t>(window->limit))
    return;  // full: the key is refused
  if (!(window->style & ES_AUTOHSCROLL)) {
    int selectedCells = Cells(text, static_cast<size_t>(window->selStart),
                              static_cast<size_t>(window->selEnd));
    if (WmTextCells(text) - selectedCells + WmCharacterCells(character) > Columns(window)) return;
  }
  DeleteSelection(window);
  window->text.insert(static_cast<size_t>(window->caret), character.data(), character.size());
  Collapse(window, window->caret + static_cast<int>(character.size()));
  Changed(window, true);
}

// How many bytes the UTF-8 sequence led by byte has; 0 for a byte that leads none.
size_t SequenceLength(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 0;
}

// One byte of WM_CHAR: ASCII is a character; a lead byte starts one that the following
// continuation bytes finish. A byte that breaks an unfinished character drops it.
void TypeByte(Window* window, unsigned char byte) {
  size_t& length = window->typingLength;
  if (length) {
    if ((byte & 0xC0) == 0x80) {
      window->typing[length++] = static_cast<char>(byte);
      if (length < SequenceLength(static_cast<unsigned char>(window->typing[0]))) return;
      // Taken out of the field first: typing it tells the parent, which may type again.
      char character[4];
      std::memcpy(character, window->typing, sizeof character);
      std::string_view whole(character, length);
      length = 0;
      if (Utf8SequenceLength(whole, 0) == whole.size()) Type(window, whole);
      return;
    }
    length = 0;
  }
  char character = static_cast<char>(byte);
  if (byte < 0x80) Type(window, {&character, 1});
  else if (SequenceLength(byte)) window->typing[length++] = character;  // the first byte
}

}  // namespace

LRESULT wm::EditWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = FindWindowRecord(hwnd);
  if (!window) return 0;
  int size = static_cast<int>(window->text.size());
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT:
      window->typingLength = 0;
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
      // A place inside a character: the selection takes the whole character.
      window->typingLength = 0;
      const std::string& text = window->text;
      size_t endAt = CharacterStartAt(text, static_cast<size_t>(end));
      if (endAt < static_cast<size_t>(end)) endAt = NextCharacter(text, endAt);
      Select(window, static_cast<int>(CharacterStartAt(text, static_cast<size_t>(start))),
             static_cast<int>(endAt));
      Changed(window, false);
      return 0;
    }
    case WM_CHAR: {
      unsigned char byte = static_cast<unsigned char>(wParam);
      if (byte != '\b') {
        TypeByte(window, byte);
        return 0;
      }
      window->typingLength = 0;
      if (!DeleteSelection(window)) {
        if (window->caret == 0) return 0;
        int previous = static_cast<int>(PreviousCharacter(window->text, window->caret));
        Cut(window, previous, window->caret);
      }
      Changed(window, true);
      return 0;
    }
    case WM_KEYDOWN: {
      // A key that moves the caret or deletes drops a character that was being typed.
      int to;
      switch (wParam) {
        case VK_LEFT: to = static_cast<int>(PreviousCharacter(window->text, window->caret)); break;
        case VK_RIGHT: to = static_cast<int>(NextCharacter(window->text, window->caret)); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = size; break;
        case VK_DELETE:
          window->typingLength = 0;
          if (!DeleteSelection(window) && window->caret < size) {
            int next = static_cast<int>(NextCharacter(window->text, window->caret));
            Cut(window, window->caret, next);
          }
          Changed(window, true);
          return 0;
        default: return 0;
      }
      window->typingLength = 0;
      if (GetKeyState(VK_SHIFT) < 0) Select(window, Anchor(window), to);
      else Collapse(window, to);
      Changed(window, false);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      window->typingLength = 0;
      SetFocus(hwnd);
      if (!(window = FindWindowRecord(hwnd))) return 0;
      // A second press at the same place in the text within the double-click time is a
      // double click.
      int at = OffsetAt(window, lParam);
      DWORD now = WmNow();
      bool doubleClick = window->clickPlace == at && now - window->clickTime <= 500;
      window->clickPlace = doubleClick ? -1 : at;
      window->clickTime = now;
      if (doubleClick) SelectWord(window, static_cast<size_t>(at));
      else if (GetKeyState(VK_SHIFT) < 0) Select(window, Anchor(window), at);
      else Collapse(window, at);
      window->tracking = !doubleClick;
      Changed(window, false);
      return 0;
    }
    case WM_MOUSEMOVE:
      // A drag: the selection runs from where the button went down to the pointer.
      if (window->tracking) {
        Select(window, Anchor(window), OffsetAt(window, lParam));
        Changed(window, false);
      }
      return 0;
    case WM_LBUTTONUP:
      window->tracking = false;
      return 0;
    case WM_KILLFOCUS:
      window->typingLength = 0;
      window->tracking = false;
      MarkInvalid(window);
      return 0;
    case WM_SETFOCUS:
    case WM_ENABLE:
      MarkInvalid(window);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
