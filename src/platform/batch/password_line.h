// The line that the batch user types into a password field.
#pragma once

#include <string>

namespace batch {

// Reads one line from the file descriptor in, without its line end; false at the end of
// the input. When in is a terminal, prompt goes to out first and the terminal does not
// echo what is typed (its echo comes back afterwards, also when a signal ends or stops the
// program meanwhile). Otherwise the line is read silently, without a prompt. The line is
// read a byte at a time, so nothing after its line end is taken from the input.
bool ReadPasswordLine(int in, int out, const std::string& prompt, std::string* line);

// Writes all of text to the file descriptor out (a line for the user: what cannot be
// written is dropped).
void WriteText(int out, const std::string& text);

}  // namespace batch
