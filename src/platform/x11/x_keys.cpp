// Key translation for the X front end.
#include "platform/x11/x_keys.h"

#include <X11/keysym.h>

#include <cstdint>
#include <cstring>

#include "platform/user.h"
#include "platform/x11/x_text.h"

namespace x11 {
namespace {

// The keys of a dialog that are no letter or digit; every keysym here is 0xFFxx or below.
struct KeyOf {
  uint16_t keysym;
  uint8_t virtualKey;
};
constexpr KeyOf kKeys[] = {
    {XK_Tab, VK_TAB},          {XK_ISO_Left_Tab, VK_TAB},  {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},  {XK_Escape, VK_ESCAPE},     {XK_BackSpace, VK_BACK},
    {XK_Delete, VK_DELETE},    {XK_KP_Delete, VK_DELETE},  {XK_Left, VK_LEFT},
    {XK_KP_Left, VK_LEFT},     {XK_Right, VK_RIGHT},       {XK_KP_Right, VK_RIGHT},
    {XK_Up, VK_UP},            {XK_KP_Up, VK_UP},          {XK_Down, VK_DOWN},
    {XK_KP_Down, VK_DOWN},     {XK_Home, VK_HOME},         {XK_KP_Home, VK_HOME},
    {XK_End, VK_END},          {XK_KP_End, VK_END},        {XK_space, VK_SPACE},
};

// Letters of either case give the capital's code, as virtual keys have no case: XK_b is 0x62 -
// 0x61 + 'A', so 'B'. Capitals and digits have keysyms equal to their ASCII codes. 0 means that
// the key can only type.
int VirtualKeyOf(KeySym keysym) {
  for (const KeyOf& key : kKeys)
    if (key.keysym == keysym) return key.virtualKey;
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<int>(keysym - XK_a + 'A');
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<int>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<int>(keysym);
  return 0;
}

}  // namespace

int KeysymText(KeySym keysym, char* out) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    return EncodeUtf8(static_cast<unsigned>(keysym), out);
  // A Unicode keysym is 0x01000000 plus the code point: 0x010020AC gives 0x20AC, written as E2 82
  // AC. Control characters are refused here as in the Latin-1 range above.
  if ((keysym & 0xFF000000) == 0x01000000) {
    unsigned codePoint = static_cast<unsigned>(keysym & 0x00FFFFFF);
    if (codePoint >= 0x20 && !(codePoint >= 0x7F && codePoint < 0xA0))
      return EncodeUtf8(codePoint, out);
    return 0;
  }
  if (keysym == XK_EuroSign) return EncodeUtf8(0x20AC, out);
  return 0;
}

bool TranslateKey(XKeyEvent* event, XIC context, TranslatedKey* key) {
  char composed[64];
  int composedLength = 0;
  KeySym keysym = NoSymbol;
  bool fromContext = false;
  if (context) {
    Status status = 0;
    int length = X().Xutf8LookupString(context, event, composed, sizeof composed - 1, &keysym,
                                       &status);
    // The status decides which results are filled in: the length counts only with characters, the
    // keysym only with the two statuses tested next.
    if ((status == XLookupChars || status == XLookupBoth) && length > 0) composedLength = length;
    if (status != XLookupKeySym && status != XLookupBoth) keysym = NoSymbol;
    // When the text overflows the buffer, the plain lookup below supplies the keysym and
    // composedLength stays 0, so the partial text is not used.
    fromContext = status != XBufferOverflow;
  }
  // Its characters are not needed: the keysym gives them.
  if (!fromContext) X().XLookupString(event, composed, sizeof composed, &keysym, nullptr);
  // A press that yields neither key nor text, such as a dead key still waiting for its letter,
  // ends here with *key untouched.
  if (keysym == NoSymbol && composedLength == 0) return false;
  *key = TranslatedKey{};
  key->virtualKey = VirtualKeyOf(keysym);
  key->alt = (event->state & Mod1Mask) != 0;
  // Shift with Tab can arrive as a keysym of its own, which counts as Shift held.
  key->shift = (event->state & ShiftMask) != 0 || keysym == XK_ISO_Left_Tab;
  key->control = (event->state & ControlMask) != 0;
  // With Ctrl held only the virtual key is reported, so Ctrl+C gives 'C' and no text.
  if (!key->control && keysym != XK_Tab && keysym != XK_ISO_Left_Tab && keysym != NoSymbol)
    key->typedLength = KeysymText(keysym, key->typed);
  // What the input method composed wins over the keysym's own character; its control
  // characters (Return, Tab, ...) are the keys', not text.
  if (!key->control && composedLength > 0 && static_cast<unsigned char>(composed[0]) >= 0x20 &&
      composed[0] != 0x7F) {
    // At most 63 bytes were asked for, so they fit in typed; its length is given by typedLength,
    // not by a terminator.
    std::memcpy(key->typed, composed, static_cast<size_t>(composedLength));
    key->typedLength = composedLength;
  }
  // F1, for one, has a keysym but neither a virtual key here nor a character; *key has been
  // overwritten by now, so callers go by the answer.
  if (key->virtualKey == 0 && key->typedLength == 0) return false;
  return true;
}

}  // namespace x11
