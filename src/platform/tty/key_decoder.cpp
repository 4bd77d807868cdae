// Decoding of terminal key and mouse sequences into input events.
#include "platform/tty/key_decoder.h"

#include <cctype>
#include <string>

#include "platform/user.h"

namespace {

constexpr char ESC = 0x1B;
// A control sequence longer than this is noise and is dropped.
constexpr size_t MAX_SEQUENCE = 32;

TtyEvent Key(int virtualKey, char character, bool alt = false, bool shift = false) {
  TtyEvent event;
  event.virtualKey = virtualKey;
  event.character = character;
  event.alt = alt;
  event.shift = shift;
  return event;
}

// The event for one byte typed on its own (alt: it came after an ESC).
bool PlainByte(unsigned char byte, bool alt, TtyEvent* event) {
  switch (byte) {
    case '\r': case '\n': *event = Key(VK_RETURN, '\r', alt); return true;
    case '\t': *event = Key(VK_TAB, '\t', alt); return true;
    case 0x7F: case 0x08: *event = Key(VK_BACK, 0x08, alt); return true;
    case ' ': *event = Key(VK_SPACE, ' ', alt); return true;
    default: break;
  }
  if (byte < 0x20) return false;  // other control keys mean nothing to a dialog
  char character = static_cast<char>(byte);
  if (byte >= 'a' && byte <= 'z') *event = Key(byte - 'a' + 'A', character, alt);
  else if (byte >= 'A' && byte <= 'Z') *event = Key(byte, character, alt, true);
  else if (byte >= '0' && byte <= '9') *event = Key(byte, character, alt);
  else *event = Key(0, character, alt);
  return true;
}

// The modifier parameter of a key sequence ("1;2A", "3;5~"): 1 + shift(1) + alt(2) + ...
void ApplyModifier(int modifier, TtyEvent* event) {
  if (modifier < 2) return;
  int bits = modifier - 1;
  event->shift = (bits & 1) != 0;
  event->alt = (bits & 2) != 0;
}

// Every event goes out through here: one way of adding it to the list, not two.
void Emit(std::vector<TtyEvent>* events, const TtyEvent& event) { events->push_back(event); }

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
void CsiEvent(std::string_view params, char final, std::vector<TtyEvent>* events) {
  if (!params.empty() && params.front() == '<') {
    // SGR mouse report: button ; column ; row, M for a press and m for a release. Only a
    // press of the first button, without motion or wheel bits, is a click.
    Numbers n = ParseNumbers(params.substr(1));
    if (final != 'M' || n.count < 3) return;
    int button = n.value[0];
    if ((button & 3) != 0 || (button & (32 | 64 | 128)) != 0) return;
    TtyEvent click;
    click.type = TtyEvent::Type::Click;
    click.shift = (button & 4) != 0;
    click.column = n.value[1] - 1;
    click.row = n.value[2] - 1;
    if (click.column >= 0 && click.row >= 0) Emit(events, click);
    return;
  }
  Numbers n = ParseNumbers(params);
  int modifier = n.value[1];
  TtyEvent event;
  if (final == 'Z') {
    event = Key(VK_TAB, '\t', false, true);
  } else if (final == '~') {
    int key = TildeKey(n.value[0]);
    if (!key) return;
    event = Key(key, 0);
  } else if (int key = FinalKey(final)) {
    event = Key(key, 0);
  } else {
    return;
  }
  ApplyModifier(modifier, &event);
  if (final == 'Z') event.shift = true;
  Emit(events, event);
}

}  // namespace

size_t DecodeTerminalInput(std::string_view data, bool atEnd, std::vector<TtyEvent>* events) {
  size_t pos = 0;
  while (pos < data.size()) {
    unsigned char byte = static_cast<unsigned char>(data[pos]);
    if (byte != ESC) {
      TtyEvent event;
      if (PlainByte(byte, false, &event)) Emit(events, event);
      ++pos;
      continue;
    }
    // An escape sequence, or the Escape key, or Alt with a key.
    if (pos + 1 >= data.size()) {
      if (!atEnd) break;
      Emit(events, Key(VK_ESCAPE, ESC));
      ++pos;
      continue;
    }
    char second = data[pos + 1];
    if (second == '[' || second == 'O') {
      // Parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, then one final byte.
      size_t end = pos + 2;
      while (end < data.size() && end - pos < MAX_SEQUENCE &&
             static_cast<unsigned char>(data[end]) >= 0x20 &&
             static_cast<unsigned char>(data[end]) <= 0x3F)
        ++end;
      if (end >= data.size()) {
        if (!atEnd) break;
        // Cut short for good: an ESC followed by '[' or 'O' was Alt with that key.
        if (end == pos + 2) {
          TtyEvent event;
          PlainByte(static_cast<unsigned char>(second), true, &event);
          Emit(events, event);
        }
        pos = end;
        continue;
      }
      if (end - pos >= MAX_SEQUENCE) {
        // Noise: dropped up to and with its final byte, or whole when that is not here.
        while (end < data.size() && static_cast<unsigned char>(data[end]) >= 0x20 &&
               static_cast<unsigned char>(data[end]) <= 0x3F)
          ++end;
        pos = end < data.size() ? end + 1 : end;
        continue;
      }
      char final = data[end];
      std::string_view params = data.substr(pos + 2, end - pos - 2);
      if (second == 'O') {
        if (final == 'M') Emit(events, Key(VK_RETURN, '\r'));
        else if (int key = FinalKey(final)) Emit(events, Key(key, 0));
        pos = end + 1;
        continue;
      }
      if (final == 'M' && params.empty()) {
        // The classic mouse report: three bytes follow, each 32 more than its value.
        if (end + 3 >= data.size()) {
          if (!atEnd) break;
          pos = data.size();
          continue;
        }
        int button = static_cast<unsigned char>(data[end + 1]) - 32;
        int column = static_cast<unsigned char>(data[end + 2]) - 33;
        int row = static_cast<unsigned char>(data[end + 3]) - 33;
        if ((button & 3) == 0 && (button & (32 | 64)) == 0 && column >= 0 && row >= 0) {
          TtyEvent click;
          click.type = TtyEvent::Type::Click;
          click.shift = (button & 4) != 0;
          click.column = column;
          click.row = row;
          Emit(events, click);
        }
        pos = end + 4;
        continue;
      }
      CsiEvent(params, final, events);
      pos = end + 1;
      continue;
    }
    if (second == ESC) {
      // ESC ESC: the first is the Escape key; the second starts afresh.
      Emit(events, Key(VK_ESCAPE, ESC));
      ++pos;
      continue;
    }
    TtyEvent event;
    if (PlainByte(static_cast<unsigned char>(second), true, &event)) Emit(events, event);
    pos += 2;
  }
  return pos;
}
