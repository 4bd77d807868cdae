// The conversion of 3.x dialog templates to the 32-bit layout (see dialog_conversion.h).
//
// Header: style, extended style (0), the number of items (16 bits), x, y, cx, cy (16
// each), the menu, the class and the caption, each a UTF-16 string (an empty menu or
// class is a single 0), and with DS_SETFONT the point size and the face name. Each item
// starts on a 4-byte boundary: style, extended style, x, y, cx, cy, id (16 each), the
// class (0xFFFF and the ordinal of a predefined class, or a string), the text, and the
// size of its creation data (0). Texts are UTF-8 in the 3.x template.
#include "platform/win32/dialog_conversion.h"

#include <cwctype>

namespace {

struct Writer {
  std::vector<uint8_t> out;
  void Word(unsigned value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
  }
  void Dword(uint32_t value) {
    Word(value & 0xFFFF);
    Word(value >> 16);
  }
  void Align() {
    while (out.size() % 4) out.push_back(0);
  }
  // UTF-8 in, UTF-16 out, with its terminating 0. A byte that starts no valid sequence
  // is taken as the character of the same number, so that no text is lost.
  void Text(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
      auto c = static_cast<unsigned char>(text[i]);
      uint32_t code = c;
      size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
      bool valid = length > 0 && i + length <= text.size();
      if (valid && length > 1) {
        code = c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
          auto next = static_cast<unsigned char>(text[i + k]);
          if ((next & 0xC0) != 0x80) valid = false;
          code = (code << 6) | (next & 0x3F);
        }
      }
      if (!valid) {
        code = c;
        length = 1;
      }
      if (code >= 0x10000) {
        code -= 0x10000;
        Word(0xD800 | (code >> 10));
        Word(0xDC00 | (code & 0x3FF));
      } else {
        Word(code);
      }
      i += length;
    }
    Word(0);
  }
};

// The ordinals of the predefined classes in the 32-bit layout.
unsigned PredefinedOrdinal(const std::string& className) {
  std::string lower;
  for (char c : className) lower += static_cast<char>(std::towlower(static_cast<unsigned char>(c)));
  if (lower == "button") return 0x80;
  if (lower == "edit") return 0x81;
  if (lower == "static") return 0x82;
  if (lower == "listbox") return 0x83;
  if (lower == "scrollbar") return 0x84;
  if (lower == "combobox") return 0x85;
  return 0;
}

}  // namespace

std::vector<uint8_t> ConvertDialogTemplate(const DialogTemplate& dialog) {
  Writer w;
  w.Dword(dialog.style);
  w.Dword(0);
  w.Word(static_cast<unsigned>(dialog.controls.size()));
  for (int value : {dialog.x, dialog.y, dialog.cx, dialog.cy}) w.Word(static_cast<unsigned>(value));
  w.Text(dialog.menu);
  w.Text(dialog.className);
  w.Text(dialog.caption);
  if (dialog.style & DS_SETFONT) {
    w.Word(static_cast<unsigned>(dialog.pointSize));
    w.Text(dialog.faceName);
  }
  for (const ControlTemplate& control : dialog.controls) {
    w.Align();
    w.Dword(control.style);
    w.Dword(0);
    for (int value : {control.x, control.y, control.cx, control.cy, control.id}) w.Word(static_cast<unsigned>(value));
    if (unsigned ordinal = PredefinedOrdinal(control.className)) {
      w.Word(0xFFFF);
      w.Word(ordinal);
    } else {
      w.Text(control.className);
    }
    w.Text(control.text);
    w.Word(0);
  }
  return std::move(w.out);
}
