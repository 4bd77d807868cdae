// The stub's two dialogs as readable tables, and their encoding as 16-bit dialog templates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/sfx_format.h"

// A control of a template. Predefined classes are given by their class byte (0x80 button,
// 0x81 edit, 0x82 static); any other class by its name, with classByte 0.
// name: of the control's id in the generated header (IDC_...); none for the dialog
// manager's own IDOK and IDCANCEL.
struct ControlSpec {
  uint16_t id;
  const char* name;
  uint8_t classByte;
  const char* className;
  uint32_t style;
  uint16_t x, y, cx, cy;
  const char* text;
};

struct DialogSpec {
  uint32_t style;
  uint16_t x, y, cx, cy;
  const char* caption;
  uint16_t pointSize;
  const char* faceName;
  const ControlSpec* controls;
  uint8_t controlCount;
};

extern const DialogSpec mainDialogSpec;
extern const DialogSpec passwordDialogSpec;

// The little-endian template: header (style, count, position, size, empty menu and class,
// caption, font) and then each control (position, size, id, style, class, text, and an
// extra-bytes count of 0).
std::vector<uint8_t> EncodeTemplate(const DialogSpec& dialog);
