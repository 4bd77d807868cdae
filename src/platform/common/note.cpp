// Notes that need no answer: handed to whoever writes them (the front end with no user),
// else shown nowhere.
#include "platform/common/note_writer.h"
#include "platform/seam.h"
#include "platform/user.h"

namespace {

NoteWriter noteWriter = nullptr;

}  // namespace

void SetNoteWriter(NoteWriter writer) { noteWriter = writer; }

void ShowNote(const char* caption, const char* text) {
  if (PlatformSeam* seam = CurrentSeam()) seam->notes.push_back(MessageBoxCall{nullptr, text, caption, 0});
  if (noteWriter) noteWriter(caption, text);
}
