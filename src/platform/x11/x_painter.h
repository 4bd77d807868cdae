// Paints one top-level window in the classic look: a grey face; raised push buttons, the
// default one framed in black, the pressed one sunken; a sunken white edit field with its
// selection and caret; check boxes; static text with the accelerator underlined; a dotted
// frame round the control with the focus while its window takes the keys; disabled
// controls engraved in grey; a message box's icon; and a self-drawn control (the meter)
// as its own paint put it through the GDI subset.
#pragma once

#include "platform/x11/x_canvas.h"
#include "platform/x11/x_layout.h"

namespace x11 {

// The dialog face, grey: the background of every window and of the controls drawn on it.
constexpr Rgb FACE = 0xC0C0C0;

// Draws the window whose view frame is, placed as window (its origin at the canvas's
// 0, 0); active: it takes the keys.
void PaintWindow(Canvas& canvas, const WmWindowView& frame, const Placement& window,
                 Layout& layout, bool active);

}  // namespace x11
