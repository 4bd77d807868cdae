// The command-line text that the stub's entry hands to WinMain, made from argv.
#pragma once

#include <string>

namespace posix {

// The arguments after the program name, joined by blanks. An argument holding a blank is
// put in double quotes, so that a folder with blanks arrives as one quoted folder, unless
// it holds a double quote already (the user quoted it) or begins with the /AUTO or /NOAUTO
// switch (a script's "$options": switch and folder in one word).
// The arguments after a "--" are for the archive author's command: each is written so
// that the command's POSIX-shell split gives it back as one word (plain, or in single
// quotes), whatever blanks and quotes it holds.
std::string CommandLineText(int argc, const char* const* argv);

}  // namespace posix
