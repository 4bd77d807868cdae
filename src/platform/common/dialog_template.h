// Dialog templates in the 3.x byte layout, parsed into a description that a dialog
// manager builds its windows from (the portable window manager, or the conversion to the
// 32-bit layout on Windows).
#pragma once

#include <string>
#include <vector>

#include "platform/user.h"

struct ControlTemplate {
  int x = 0, y = 0, cx = 0, cy = 0, id = 0;
  DWORD style = 0;
  std::string className;
  std::string text;
};
struct DialogTemplate {
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string menu, className, caption;
  int pointSize = 0;
  std::string faceName;
  std::vector<ControlTemplate> controls;
};
// Parses a 3.x dialog template of at most size bytes into *result, which the caller hands
// over as made (empty); false when it is cut short, and what result holds then is no
// template.
bool ParseDialogTemplate(const BYTE* bytes, size_t size, DialogTemplate* result);
// Parses the template held in a global memory block (DialogBoxIndirect's argument): locked
// for the parse and unlocked again. The block's size is not known; a template never runs
// past 64 KB, and is read only as far as it goes.
bool ParseDialogBlock(HGLOBAL block, DialogTemplate* result);
// Builds one (for the message box).
std::vector<BYTE> BuildDialogTemplate(const DialogTemplate& dialog);
