// The batch front end: a user who presses Enter whenever the program waits.
//
// Each message box, and each note (ShowNote), becomes one line "caption: text" on standard error (line breaks in the
// text become blanks, controls '?', so that a name cannot steer the terminal) and is
// answered with its default button; a box's note (MB_NOTE_LAST_LINE) follows on a line of
// its own, "caption: note". A dialog with a password field gets one line of
// standard input typed into that field and Enter (on a terminal after a prompt, without
// echo); at the end of the input it gets Escape, and one line says that no password was
// given. Every other dialog gets Enter. A dialog that is still waiting
// after a few Enters in a row is left to the window manager as if nobody were there
// (it closes it), so the batch user can never keep a program waiting for ever.
#include "platform/batch/batch_front_end.h"

#include <string>

#include <unistd.h>

#include "platform/common/note_writer.h"
#include "platform/common/screen_text.h"
#include "platform/posix/password_line.h"
#include "platform/posix/private_temp.h"

namespace {

int input = STDIN_FILENO;
int output = STDERR_FILENO;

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

// The prompt on a terminal: the dialog's caption and its text, as a box line shows them.
std::string PasswordPrompt(HWND dialog, const WmWindowView& view) {
  std::string text;
  for (HWND child : WmChildWindows(dialog)) {
    WmWindowView part;
    if (WmDescribe(child, &part) && part.kind == WmKind::Static) {
      text = part.label;
      break;
    }
  }
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  text.insert(0, ": ");
  text.insert(0, view.text);
  text += ' ';
  return text;
}

// A note is a line like a message box's, without an answer.
void WriteNote(const char* caption, const char* text) {
  std::string line = text;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  posix::WriteText(output, ScreenSafeText(caption) + ": " + ScreenSafeText(line) + "\n");
}

bool Usable() { return true; }
bool Start() {
  SetNoteWriter(WriteNote);
  return true;
}
void Stop() { SetNoteWriter(nullptr); }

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
      std::string note;
      size_t noteAt = text.rfind('\n');
      if ((view.boxStyle & MB_NOTE_LAST_LINE) && noteAt != std::string::npos) {
        note = text.substr(noteAt + 1);
        text.erase(noteAt);
      }
      for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
      std::string caption = ScreenSafeText(view.text) + ": ";
      std::string lines = caption + ScreenSafeText(text) + "\n";
      if (!note.empty()) lines += caption + ScreenSafeText(note) + "\n";
      posix::WriteText(output, lines);
    }
    WmKeyInput(VK_RETURN, 0, false, false);
    return true;
  }
  if (HWND field = PasswordField(active)) {
    HoldSecrets();
    std::string line;
    if (!posix::ReadPasswordLine(input, output, PasswordPrompt(active, view), &line,
                                 posix::EndBySignal)) {
      posix::WriteText(output, view.text + ": no password was given (end of input)\n");
      WmKeyInput(VK_ESCAPE, 0, false, false);
      return true;
    }
    SetWindowText(field, line.c_str());
    // The field holds it now; this copy goes.
    for (volatile char& c : line) c = 0;
    SetFocus(field);
    waitsInARow = 0;  // each line is a new try
  }
  WmKeyInput(VK_RETURN, 0, false, false);
  return true;
}

// Nothing is drawn: no screen of its own, no changes to follow (so the window manager
// paints nothing: a pass sets the status text of every file unseen), no input but the answer.
const WmDriver kBatch = {
    .name = "batch",
    .usable = Usable,
    .start = Start,
    .stop = Stop,
    .wait = Wait,
};

}  // namespace

const WmDriver* BatchFrontEnd() { return &kBatch; }

void SetBatchStreams(int inputFd, int outputFd) {
  input = inputFd >= 0 ? inputFd : STDIN_FILENO;
  output = outputFd >= 0 ? outputFd : STDERR_FILENO;
  lastWindow = nullptr;
  waitsInARow = 0;
}
