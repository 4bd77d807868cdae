// The single error path and the texts that every subsystem may report through it.
#pragma once

#include "gen/stub_names.h"  // MSG_...: the entries by name

// Shows text in a stop box owned by the main dialog (none before it exists), then unwinds
// to the innermost armed point with code 2.
[[noreturn]] void ShowFatal(const char* text);

// The text of the last stop box that ShowFatal showed ("" before the first).
const char* LastStopText();

// ShowFatal with the fixed header-corrupt text, which is shown before the message table
// has been loaded.
[[noreturn]] void ShowHeaderCorrupt();

// ShowFatal with MSG_READ_ERROR naming the program's own file: a read of the archive came
// back short or failed.
[[noreturn]] void ShowReadError();

// Entry n (0 to 37, a MSG_... name) of the message table; valid once the table is loaded.
const char* MessageText(int n);

extern const char headerCorruptText[];
// The stop text of an allocation that the stub cannot go on without.
extern const char noMemoryText[];
