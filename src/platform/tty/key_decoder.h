// Turns the bytes a terminal sends for keys and mouse clicks into input events.
//
// Terminals send printable characters as themselves, control keys as control bytes, and
// everything else as escape sequences: CSI (ESC [) and SS3 (ESC O) forms for the cursor
// and editing keys, ESC followed by a key for Alt, and ESC [ < b ; x ; y M (m for the
// release) for the mouse in xterm's SGR reporting (mode 1006): the left button's press,
// its moves while held (mode 1002) and its release. A lone ESC is the Escape key only once it
// is clear that nothing follows it, so the decoder leaves an unfinished sequence in the
// input until the caller says no more bytes are coming (atEnd).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

struct TtyEvent {
  enum class Type { Key, Click, Drag, Release };  // Click: the left button's press
  Type type = Type::Key;
  // Key: the virtual key (VK_* or 'A'..'Z', '0'..'9'; 0 for other characters) and the
  // character it types (0 for none).
  int virtualKey = 0;
  char character = 0;
  bool alt = false;
  bool shift = false;
  // Click, Drag, Release: the cell, counted from 0 at the top left of the terminal.
  int column = 0;
  int row = 0;

  bool operator==(const TtyEvent&) const = default;
};

// Where decoded events go, one at a time and in order.
struct TtyEventSink {
  void (*deliver)(const TtyEvent& event, void* context);
  void* context;
};

// Decodes the complete events at the front of data, hands each to sink as it is decoded and
// returns how many bytes they took. An unfinished escape sequence at the end stays unread
// unless atEnd, when a lone ESC is the Escape key and any other unfinished sequence is
// dropped. Sequences of keys the dialogs do not use are consumed and produce nothing.
size_t DecodeTerminalInput(std::string_view data, bool atEnd, const TtyEventSink& sink);

// The same, adding the events to a list.
inline size_t DecodeTerminalInput(std::string_view data, bool atEnd,
                                  std::vector<TtyEvent>* events) {
  auto add = [](const TtyEvent& event, void* list) {
    static_cast<std::vector<TtyEvent>*>(list)->push_back(event);
  };
  return DecodeTerminalInput(data, atEnd, TtyEventSink{add, events});
}
