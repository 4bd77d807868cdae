// The terminal's mode while the front end runs, and its restoration on every way out.
//
// Entering puts the terminal in raw input mode (no echo, no line editing, keys as they
// come; Ctrl-C still raises SIGINT), switches to the alternate screen with autowrap off and
// turns on xterm mouse reporting. Leaving undoes all of it and puts back the saved termios
// exactly. Leaving happens at the front end's stop, at exit (atexit), and from the
// handlers of SIGTERM, SIGHUP, SIGQUIT, SIGABRT and SIGINT, which restore the terminal
// and then let the signal take its ordinary course. Ctrl-Z restores too and re-enters the
// mode when the program continues.
//
// Ctrl-C means two things. While the program waits for the user in a modal loop it ends
// the program, as everywhere in a terminal. While the program is busy (a pass runs) it is
// a request to stop, which the front end delivers as input to the dialog the next time it
// looks for input, so that the dialog asks whether to abort.
#pragma once

namespace tty {

// Whether fd 0 and fd 1 are a terminal whose TERM allows cursor addressing.
bool TerminalUsable();

// Enters the front end's mode on the terminal at fd 0 / fd 1. False when it cannot.
bool EnterTerminal();
// Leaves it; nothing happens when it is not entered. Safe to call more than once.
void LeaveTerminal();

// Whether the terminal takes UTF-8 beyond the ASCII characters, as the locale of the
// environment says: the first of LC_ALL, LC_CTYPE and LANG that is set names a UTF-8
// character set ("UTF-8" or "utf8", any case). Then frames are drawn with line-drawing
// characters, else in ASCII.
bool TerminalTakesUtf8();

// The terminal's size in cells (80 x 24 when it does not say).
void TerminalSize(int* columns, int* rows);

// Writes all of bytes to the terminal.
void WriteTerminal(const char* bytes, unsigned long length);

// Flags raised by signals, each cleared when taken.
bool TakeResize();     // SIGWINCH, or the program continued after Ctrl-Z
bool TakeInterrupt();  // Ctrl-C while the program was busy
// The program is (or is no longer) blocked waiting for the user; Ctrl-C then ends it.
void SetWaitingForUser(bool waiting);
// Whether any dialog has been shown: before that, Ctrl-C ends the program at once.
void SetDialogShown();
// Ends the program as Ctrl-C does, with the terminal given back first.
void EndByInterrupt();

}  // namespace tty
