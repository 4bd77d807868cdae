// The line that the batch user types into a password field.
#pragma once

#include <cstdio>
#include <string>

namespace batch {

// Reads one line from in, without its line end; false at the end of the input. When in is
// a terminal, prompt goes to out first and the terminal does not echo what is typed (its
// echo comes back afterwards, also when a signal ends or stops the program meanwhile).
// Otherwise the line is read silently, without a prompt.
bool ReadPasswordLine(FILE* in, FILE* out, const std::string& prompt, std::string* line);

}  // namespace batch
