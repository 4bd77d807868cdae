// Dialog templates in the 3.x byte layout: parsing and building.
//
// Header: style (32 bits), number of controls (8), x, y, cx, cy (16 each), then the menu,
// class and caption as NUL-terminated strings, and with DS_SETFONT the point size (16)
// and the face name. Each control: x, y, cx, cy, id (16 each), style (32), the class (one
// byte 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC, or a NUL-terminated name), the text, and a
// count of extra bytes followed by that many bytes. All numbers are little-endian.
#include "platform/common/dialog_template.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

struct Reader {
  const BYTE* bytes;
  size_t size;
  size_t at = 0;
  bool ok = true;

  unsigned Take(int count) {
    if (at + count > size) {
      ok = false;
      return 0;
    }
    unsigned value = 0;
    for (int i = 0; i < count; ++i) value |= static_cast<unsigned>(bytes[at + i]) << (8 * i);
    at += count;
    return value;
  }
  // Signed 16-bit numbers, one after the other, into each of fields.
  void Signed16(std::initializer_list<int*> fields) {
    for (int* field : fields) *field = static_cast<int16_t>(Take(2));
  }
  void Text(std::string& text) {
    const void* end = at < size ? memchr(bytes + at, 0, size - at) : nullptr;
    if (!end) {
      ok = false;
      at = size;
      return;
    }
    size_t length = static_cast<size_t>(static_cast<const BYTE*>(end) - (bytes + at));
    text.assign(reinterpret_cast<const char*>(bytes + at), length);
    at += length + 1;  // the NUL
  }
};

// The names in place rather than pointers to them, which would each need a relocation at
// load time.
const char kPredefined[][10] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

}  // namespace

bool ParseDialogTemplate(const BYTE* bytes, size_t size, DialogTemplate* result) {
  if (!bytes || !result) return false;
  Reader in{bytes, size};
  DialogTemplate& dialog = *result;
  dialog.style = in.Take(4);
  int count = static_cast<int>(in.Take(1));
  in.Signed16({&dialog.x, &dialog.y, &dialog.cx, &dialog.cy});
  for (std::string* text : {&dialog.menu, &dialog.className, &dialog.caption}) in.Text(*text);
  if (dialog.style & DS_SETFONT) {
    dialog.pointSize = static_cast<int>(in.Take(2));
    in.Text(dialog.faceName);
  }
  for (int i = 0; i < count && in.ok; ++i) {
    // Added as a finished record, the way the window manager adds its own: one routine
    // grows the list for both.
    ControlTemplate& control = dialog.controls.emplace_back(ControlTemplate());
    in.Signed16({&control.x, &control.y, &control.cx, &control.cy});
    control.id = static_cast<int>(in.Take(2));
    control.style = in.Take(4);
    if (in.at < size && (bytes[in.at] & 0x80)) {
      unsigned code = in.Take(1);
      if (code - 0x80 >= std::size(kPredefined)) return false;
      control.className = kPredefined[code - 0x80];
    } else {
      in.Text(control.className);
    }
    in.Text(control.text);
    unsigned extra = in.Take(1);
    in.at += extra;
    if (in.at > size) in.ok = false;
  }
  return in.ok;
}

bool ParseDialogBlock(HGLOBAL block, DialogTemplate* result) {
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
  if (!bytes) return false;
  bool parsed = ParseDialogTemplate(bytes, 0x10000, result);
  GlobalUnlock(block);
  return parsed;
}

std::vector<BYTE> BuildDialogTemplate(const DialogTemplate& dialog) {
  std::vector<BYTE> out;
  auto put = [&](unsigned value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
  };
  auto text = [&](const std::string& value) {
    out.insert(out.end(), value.begin(), value.end());
    out.push_back(0);
  };
  put(dialog.style, 4);
  put(static_cast<unsigned>(dialog.controls.size()), 1);
  for (int value : {dialog.x, dialog.y, dialog.cx, dialog.cy}) put(static_cast<unsigned>(value), 2);
  text(dialog.menu);
  text(dialog.className);
  text(dialog.caption);
  if (dialog.style & DS_SETFONT) {
    put(static_cast<unsigned>(dialog.pointSize), 2);
    text(dialog.faceName);
  }
  for (const ControlTemplate& control : dialog.controls) {
    for (int value : {control.x, control.y, control.cx, control.cy, control.id})
      put(static_cast<unsigned>(value), 2);
    put(control.style, 4);
    unsigned code = 0;
    for (unsigned i = 0; i < 3; ++i)
      if (control.className == kPredefined[i]) code = 0x80 + i;
    if (code) put(code, 1);
    else text(control.className);
    text(control.text);
    put(0, 1);
  }
  return out;
}
