// Dialog templates written byte by byte (see dialog_bytes.h).
#include "support/dialog_bytes.h"

// Builds a dialog template as a growing byte vector. The constructor writes the header with a zero
// control count, each Control call appends one item and raises count_, and Bytes puts the count
// into a copy. Numbers go through Put, low byte first, and strings through Text, with a closing
// zero.
DialogBytes::DialogBytes(uint32_t style, int x, int y, int cx, int cy,
                         const std::string& caption, int pointSize, const std::string& face) {
  Put(style, 4);
  Put(0, 1);  // the count, filled in by Bytes()
  // Put keeps the low two bytes, so a negative coordinate goes out in two's complement: -1 as FF
  // FF.
  for (int value : {x, y, cx, cy}) Put(static_cast<uint32_t>(value), 2);
  Text("");  // menu
  Text("");  // class
  Text(caption);
  if (style & 0x40) {
    Put(static_cast<uint32_t>(pointSize), 2);
    Text(face);
  }
}

DialogBytes& DialogBytes::Control(int id, uint8_t classCode, uint32_t style, int x, int y,
                                  int cx, int cy, const std::string& text,
                                  const std::vector<uint8_t>& extra) {
  for (int value : {x, y, cx, cy, id}) Put(static_cast<uint32_t>(value), 2);
  Put(style, 4);
  Put(classCode, 1);
  Text(text);
  // The size of the extra data is one byte, so extra may hold at most 255 bytes.
  Put(static_cast<uint32_t>(extra.size()), 1);
  bytes_.insert(bytes_.end(), extra.begin(), extra.end());
  ++count_;
  return *this;
}

DialogBytes& DialogBytes::Control(int id, const std::string& className, uint32_t style, int x,
                                  int y, int cx, int cy, const std::string& text) {
  for (int value : {x, y, cx, cy, id}) Put(static_cast<uint32_t>(value), 2);
  Put(style, 4);
  Text(className);
  Text(text);
  Put(0, 1);
  ++count_;
  return *this;
}

std::vector<uint8_t> DialogBytes::Bytes() const {
  std::vector<uint8_t> out = bytes_;
  // The count lies right behind the four style bytes. Patching a copy leaves the builder open for
  // more controls.
  out[countAt_] = static_cast<uint8_t>(count_);
  return out;
}

void DialogBytes::Put(uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void DialogBytes::Text(const std::string& text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  bytes_.push_back(0);
}
