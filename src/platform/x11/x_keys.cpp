// Key translation for the X front end.
#include "platform/x11/x_keys.h"

#include <X11/keysym.h>

#include "platform/user.h"
#include "platform/x11/x_text.h"

namespace x11 {
namespace {

int VirtualKeyOf(KeySym keysym, bool* shiftTab) {
  switch (keysym) {
    case XK_Tab: return VK_TAB;
    case XK_ISO_Left_Tab: *shiftTab = true; return VK_TAB;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_space: return VK_SPACE;
    default: break;
  }
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<int>(keysym - XK_a + 'A');
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<int>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<int>(keysym);
  return 0;
}

}  // namespace

std::string KeysymText(KeySym keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    return EncodeUtf8(static_cast<unsigned>(keysym));
  if ((keysym & 0xFF000000) == 0x01000000) {
    unsigned codePoint = static_cast<unsigned>(keysym & 0x00FFFFFF);
    if (codePoint >= 0x20 && !(codePoint >= 0x7F && codePoint < 0xA0)) return EncodeUtf8(codePoint);
    return "";
  }
  if (keysym == XK_EuroSign) return EncodeUtf8(0x20AC);
  return "";
}

bool TranslateKey(XKeyEvent* event, XIC context, TranslatedKey* key) {
  char bytes[64];
  KeySym keysym = NoSymbol;
  std::string composed;
  bool fromContext = false;
  if (context) {
    Status status = 0;
    int length = X().Xutf8LookupString(context, event, bytes, sizeof bytes - 1, &keysym, &status);
    if (status == XLookupChars || status == XLookupBoth) composed.assign(bytes, length > 0 ? length : 0);
    if (status != XLookupKeySym && status != XLookupBoth) keysym = NoSymbol;
    fromContext = status != XBufferOverflow;
  }
  if (!fromContext) X().XLookupString(event, bytes, sizeof bytes, &keysym, nullptr);
  if (keysym == NoSymbol && composed.empty()) return false;
  bool shiftTab = false;
  *key = TranslatedKey{};
  key->virtualKey = VirtualKeyOf(keysym, &shiftTab);
  key->alt = (event->state & Mod1Mask) != 0;
  key->shift = (event->state & ShiftMask) != 0 || shiftTab;
  key->control = (event->state & ControlMask) != 0;
  if (!key->control && keysym != XK_Tab && keysym != XK_ISO_Left_Tab)
    key->typed = keysym != NoSymbol ? KeysymText(keysym) : "";
  // What the input method composed wins over the keysym's own character; its control
  // characters (Return, Tab, ...) are the keys', not text.
  if (!key->control && !composed.empty() && static_cast<unsigned char>(composed[0]) >= 0x20 &&
      composed[0] != 0x7F)
    key->typed = composed;
  if (key->virtualKey == VK_SPACE && key->control) key->typed.clear();
  if (key->virtualKey == 0 && key->typed.empty()) return false;
  return true;
}

}  // namespace x11
