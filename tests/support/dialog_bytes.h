// Dialog templates written byte by byte in the 3.x layout, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class DialogBytes {
 public:
  // The header; the font is written when style has DS_SETFONT (0x40).
  DialogBytes(uint32_t style, int x, int y, int cx, int cy, const std::string& caption,
              int pointSize = 8, const std::string& face = "MS Sans Serif");
  // A control of a predefined class: 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC.
  DialogBytes& Control(int id, uint8_t classCode, uint32_t style, int x, int y, int cx, int cy,
                       const std::string& text, const std::vector<uint8_t>& extra = {});
  // A control of a registered class, named.
  DialogBytes& Control(int id, const std::string& className, uint32_t style, int x, int y,
                       int cx, int cy, const std::string& text);
  std::vector<uint8_t> Bytes() const;

 private:
  void Put(uint32_t value, int count);
  void Text(const std::string& text);
  std::vector<uint8_t> bytes_;
  size_t countAt_ = 4;
  int count_ = 0;
};
