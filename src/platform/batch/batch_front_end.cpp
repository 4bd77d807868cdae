// The batch front end: a user who presses Enter whenever the program waits.
//
// Each message box becomes one line "caption: text" on standard error (line breaks in the
// text become blanks, controls '?', so that a name cannot steer the terminal) and is
// answered with its default button. A dialog with a password
// field gets one line of standard input typed into that field and Enter; at the end of
// the input it gets Escape. Every other dialog gets Enter. A dialog that is still waiting
// after a few Enters in a row is left to the window manager as if nobody were there
// (it closes it), so the batch user can never keep a program waiting for ever.
#include "platform/batch/batch_front_end.h"

#include <string>

#include "platform/common/screen_text.h"

namespace {

FILE* input = nullptr;   // null: standard input
FILE* output = nullptr;  // null: standard error

HWND lastWindow = nullptr;  // the window of the last wait, and how often in a row
int waitsInARow = 0;
constexpr int kMostWaits = 3;

std::string BoxText(HWND box) {
  for (HWND child : WmChildWindows(box)) {
    WmWindowView view;
    if (WmDescribe(child, &view) && view.kind == WmKind::Static) return view.text;
  }
  return "";
}

HWND PasswordField(HWND dialog) {
  for (HWND child : WmChildWindows(dialog)) {
    WmWindowView view;
    if (WmDescribe(child, &view) && view.kind == WmKind::Edit && (view.style & ES_PASSWORD))
      return child;
  }
  return nullptr;
}

// One line of input without its line end; false at the end of the input.
bool ReadLine(std::string* line) {
  FILE* in = input ? input : stdin;
  line->clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    *line += static_cast<char>(c);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

bool Usable() { return true; }
bool Start() { return true; }
void Stop() {}

bool Wait(DWORD, HWND active) {
  WmWindowView view;
  if (!active || !WmDescribe(active, &view)) return false;
  if (active == lastWindow) {
    if (++waitsInARow > kMostWaits) return false;
  } else {
    lastWindow = active;
    waitsInARow = 1;
  }
  if (view.isMessageBox) {
    if (waitsInARow == 1) {
      std::string text = BoxText(active);
      for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
      FILE* out = output ? output : stderr;
      std::fprintf(out, "%s: %s\n", ScreenSafeText(view.text).c_str(),
                   ScreenSafeText(text).c_str());
      std::fflush(out);
    }
    WmKeyInput(VK_RETURN, 0, false, false);
    return true;
  }
  if (HWND field = PasswordField(active)) {
    std::string line;
    if (!ReadLine(&line)) {
      WmKeyInput(VK_ESCAPE, 0, false, false);
      return true;
    }
    SetWindowText(field, line.c_str());
    SetFocus(field);
    waitsInARow = 0;  // each line is a new try
  }
  WmKeyInput(VK_RETURN, 0, false, false);
  return true;
}

const WmDriver kBatch = {
    "batch", Usable, Start, Stop, nullptr, nullptr, nullptr, nullptr, Wait, nullptr,
};

}  // namespace

const WmDriver* BatchFrontEnd() { return &kBatch; }

void SetBatchStreams(FILE* in, FILE* out) {
  input = in;
  output = out;
  lastWindow = nullptr;
  waitsInARow = 0;
}
