// The password line that the user types at a terminal, for the stub's batch front end and
// for mksfx alike: nothing in it depends on the program around it but the ending it is given.
#pragma once

#include <string>

namespace posix {

// What a signal that ends the program does once the terminal's echo is back. It runs in
// the signal's handler, so it may only call what is safe there; it ends the program, or
// returns to let the line be read on (without echo again).
using SignalEnding = void (*)(int number);

// Reads one line from the file descriptor in, without its line end; false at the end of
// the input. When in is a terminal, prompt goes to out first and the terminal does not
// echo what is typed. Its echo comes back afterwards, and also when a signal ends or stops
// the program meanwhile: Ctrl-C, Ctrl-\, a closed terminal or a kill put it back and then
// go on to ending(number); Ctrl-Z puts it back before the program stops and turns it off
// again when the program continues. Otherwise the line is read silently, without a
// prompt. The line is read a byte at a time, so nothing after its line end is taken from
// the input.
bool ReadPasswordLine(int in, int out, const std::string& prompt, std::string* line,
                      SignalEnding ending);

// A SignalEnding that hands the signal on to the action it had before the line was asked
// for: the program's own handler (which cleans up, then ends by the signal), or the
// signal's ordinary action. A signal that was ignored stays ignored: the line is read on.
void PassToEarlierAction(int number);

// Writes all of text to the file descriptor out (a line for the user: what cannot be
// written is dropped).
void WriteText(int out, const std::string& text);

}  // namespace posix
