// The typed password: whether standard input is a terminal, and reading a line from it
// without echo. password_prompt_posix.cpp and password_prompt_win32.cpp answer for their
// systems; the build takes one of them.
#pragma once

#include <iosfwd>
#include <string>

bool InputIsTerminal();
// Prints "Password: " on standard error and reads one line with the echo off (and back on
// when a signal ends or stops the program meanwhile).
std::string ReadHiddenLine();
// The first line of in, without its line end.
std::string FirstLine(std::istream& in);
