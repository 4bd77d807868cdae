// Turns an X key press into the key and the characters the window manager takes.
//
// The keyboard layout is the server's. With an input context (the input method: dead keys
// and Compose sequences) Xutf8LookupString gives the keysym and the text typed, in UTF-8;
// without one XLookupString gives the keysym with Shift and the layout's groups applied,
// and the keysym gives the character (Latin-1 keysyms are their own code points, Unicode
// keysyms carry theirs, a few legacy ones are mapped). Either way a non-ASCII character
// arrives as its UTF-8 bytes.
#pragma once

#include "platform/x11/x_library.h"

namespace x11 {

struct TranslatedKey {
  int virtualKey = 0;   // VK_* or 'A'..'Z', '0'..'9'; 0 for a key that only types
  // UTF-8; none (typedLength 0) for a key that types nothing, and for Ctrl with a key.
  char typed[64];
  int typedLength = 0;
  bool alt = false, shift = false, control = false;
};

// False for a key of no meaning to a dialog (a modifier alone, a function key).
bool TranslateKey(XKeyEvent* event, XIC context, TranslatedKey* key);

// The character of a keysym as UTF-8 into out (room for four bytes): its length, 0 for none.
int KeysymText(KeySym keysym, char* out);

}  // namespace x11
