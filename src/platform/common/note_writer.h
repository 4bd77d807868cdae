// Who writes the notes of ShowNote: a front end that has a place for them sets itself
// while it runs (the batch one: a line on its output), and null when it stops.
#pragma once

using NoteWriter = void (*)(const char* caption, const char* text);

void SetNoteWriter(NoteWriter writer);
