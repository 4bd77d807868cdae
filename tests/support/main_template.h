// The stub's main dialog template, inflated from the stub's own data, for the tests that
// set a front end's layout of it beside Windows' own dialog manager: its bytes in the 3.x
// layout and each control's numbers in dialog units. Plain types only, so that a test that
// speaks to the system directly can include it beside the system's headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TemplateControl {
  int id = 0;
  std::string className;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};
struct TemplateDialog {
  std::vector<uint8_t> bytes;  // the 3.x layout, as DialogBoxIndirect takes it
  int cx = 0, cy = 0;          // the client area in dialog units
  std::vector<TemplateControl> controls;
};
// False when the stub's data holds no template that parses.
bool LoadMainTemplate(TemplateDialog* dialog);
