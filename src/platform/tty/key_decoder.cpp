// Decoding of terminal key and mouse sequences into input events.
#include "platform/tty/key_decoder.h"

#include <string>

#include "platform/user.h"

namespace {

constexpr char ESC = 0x1B;
// A control sequence longer than this is noise and is dropped.
constexpr size_t MAX_SEQUENCE = 32;

// Every event goes out through these: one way of adding it to the list, not several.
void EmitKey(const TtyEventSink& sink, int virtualKey, char character, bool alt = false,
             bool shift = false) {
  TtyEvent event;
  event.virtualKey = virtualKey;
  event.character = character;
  event.alt = alt;
  event.shift = shift;
  sink.deliver(event, sink.context);
}

// A mouse report: only a press of the first button, without the bits of ignored (motion,
// wheel), is a click.
// A mouse report: the button's code (xterm's: 0 the left button, 3 a release in the classic
// form, +4 Shift, +32 a move, +64 and +128 the wheel and further buttons), and whether
// the report said it was a release (SGR's 'm'). Only the left button's events are kept.
void EmitMouse(const TtyEventSink& sink, int button, bool release, int column, int row) {
  if ((button & (64 | 128)) != 0 || column < 0 || row < 0) return;
  bool motion = (button & 32) != 0;
  int which = button & 3;
  if (which == 3 && !motion) release = true;  // the classic release names no button
  else if (which != 0) return;
  TtyEvent mouse;
  mouse.type = release ? TtyEvent::Type::Release
               : motion ? TtyEvent::Type::Drag
                        : TtyEvent::Type::Click;
  mouse.shift = (button & 4) != 0;
  mouse.column = column;
  mouse.row = row;
  sink.deliver(mouse, sink.context);
}

// One byte typed on its own (alt: it came after an ESC).
void PlainByte(const TtyEventSink& sink, unsigned char byte, bool alt) {
  switch (byte) {
    case '\r': case '\n': EmitKey(sink, VK_RETURN, '\r', alt); return;
    case '\t': EmitKey(sink, VK_TAB, '\t', alt); return;
    case 0x7F: case 0x08: EmitKey(sink, VK_BACK, 0x08, alt); return;
    case ' ': EmitKey(sink, VK_SPACE, ' ', alt); return;
    default: break;
  }
  if (byte < 0x20) return;  // other control keys mean nothing to a dialog
  char character = static_cast<char>(byte);
  int key = 0;
  if (byte >= 'a' && byte <= 'z') key = byte - 'a' + 'A';
  else if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) key = byte;
  EmitKey(sink, key, character, alt, byte >= 'A' && byte <= 'Z');
}

// The numbers of a parameter string "a;b;c" (a missing number is 0): the first three, and
// how many there are.
struct Numbers {
  int value[3] = {0, 0, 0};
  int count = 1;
};

Numbers ParseNumbers(std::string_view params) {
  Numbers n;
  for (char c : params) {
    if (c == ';') ++n.count;
    else if (c >= '0' && c <= '9' && n.count <= 3)
      n.value[n.count - 1] = n.value[n.count - 1] * 10 + (c - '0');
  }
  return n;
}

// The cursor and editing keys named by a final byte (CSI or SS3 form): 0 for none.
int FinalKey(char final) {
  switch (final) {
    case 'A': return VK_UP;
    case 'B': return VK_DOWN;
    case 'C': return VK_RIGHT;
    case 'D': return VK_LEFT;
    case 'H': return VK_HOME;
    case 'F': return VK_END;
    default: return 0;
  }
}

// The editing keys of the "n~" form: 0 for none.
int TildeKey(int number) {
  switch (number) {
    case 1: case 7: return VK_HOME;
    case 4: case 8: return VK_END;
    case 3: return VK_DELETE;
    default: return 0;
  }
}

// A CSI sequence: params holds the bytes between "ESC [" and the final byte.
void CsiEvent(std::string_view params, char final, const TtyEventSink& sink) {
  if (!params.empty() && params.front() == '<') {
    // SGR mouse report: button ; column ; row, M for a press and m for a release.
    Numbers n = ParseNumbers(params.substr(1));
    if ((final == 'M' || final == 'm') && n.count >= 3)
      EmitMouse(sink, n.value[0], final == 'm', n.value[1] - 1, n.value[2] - 1);
    return;
  }
  Numbers n = ParseNumbers(params);
  int key = final == 'Z' ? VK_TAB : final == '~' ? TildeKey(n.value[0]) : FinalKey(final);
  if (!key) return;
  // The modifier parameter ("1;2A", "3;5~"): 1 + shift(1) + alt(2) + ...; Shift-Tab is
  // shifted whatever it says.
  int bits = n.value[1] >= 2 ? n.value[1] - 1 : 0;
  EmitKey(sink, key, final == 'Z' ? '\t' : 0, (bits & 2) != 0, (bits & 1) != 0 || final == 'Z');
}

bool IsParameterByte(char byte) {
  return static_cast<unsigned char>(byte) >= 0x20 && static_cast<unsigned char>(byte) <= 0x3F;
}

}  // namespace

size_t DecodeTerminalInput(std::string_view data, bool atEnd, const TtyEventSink& sink) {
  size_t pos = 0;
  while (pos < data.size()) {
    unsigned char byte = static_cast<unsigned char>(data[pos]);
    if (byte != ESC) {
      PlainByte(sink, byte, false);
      ++pos;
      continue;
    }
    // An escape sequence, or the Escape key, or Alt with a key.
    if (pos + 1 >= data.size() && !atEnd) break;
    char second = pos + 1 < data.size() ? data[pos + 1] : ESC;
    if (second == ESC) {
      // A lone ESC at the end, or ESC ESC: the first is the Escape key; the second starts
      // afresh.
      EmitKey(sink, VK_ESCAPE, ESC);
      ++pos;
      continue;
    }
    if (second != '[' && second != 'O') {
      PlainByte(sink, static_cast<unsigned char>(second), true);
      pos += 2;
      continue;
    }
    // Parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, then one final byte.
    size_t end = pos + 2;
    while (end < data.size() && end - pos < MAX_SEQUENCE && IsParameterByte(data[end])) ++end;
    if (end >= data.size()) {
      if (!atEnd) break;
      // Cut short for good: an ESC followed by '[' or 'O' was Alt with that key.
      if (end == pos + 2) PlainByte(sink, static_cast<unsigned char>(second), true);
      pos = end;
      continue;
    }
    if (end - pos >= MAX_SEQUENCE) {
      // Noise: dropped up to and with its final byte, or whole when that is not here.
      while (end < data.size() && IsParameterByte(data[end])) ++end;
      pos = end < data.size() ? end + 1 : end;
      continue;
    }
    char final = data[end];
    std::string_view params = data.substr(pos + 2, end - pos - 2);
    if (second == 'O') {
      if (final == 'M') EmitKey(sink, VK_RETURN, '\r');
      else if (int key = FinalKey(final)) EmitKey(sink, key, 0);
    } else if (final == 'M' && params.empty()) {
      // The classic mouse report: three bytes follow, each 32 more than its value.
      if (end + 3 >= data.size()) {
        if (!atEnd) break;
        pos = data.size();
        continue;
      }
      auto value = [&](size_t at, int offset) {
        return static_cast<unsigned char>(data[at]) - offset;
      };
      EmitMouse(sink, value(end + 1, 32), false, value(end + 2, 33), value(end + 3, 33));
      end += 3;
    } else {
      CsiEvent(params, final, sink);
    }
    pos = end + 1;
  }
  return pos;
}
