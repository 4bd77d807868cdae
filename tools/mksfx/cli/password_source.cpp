// Passwords from a file or from standard input.
//
// A password on the command line can be read by every user of the machine in the process
// list for as long as mksfx runs; a file (or a pipe, or the terminal) cannot.
#include "cli/password_source.h"

#include <fstream>
#include <iostream>

#include "host/host_system.h"
#include "host/mksfx_error.h"
#include "cli/password_prompt.h"

std::string FirstLine(std::istream& in) {
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string ReadPasswordFile(const std::string& name) {
  std::string password;
  if (name == "-") {
    password = InputIsTerminal() ? ReadHiddenLine() : FirstLine(std::cin);
  } else {
    std::ifstream in(PathFromText(name), std::ios::binary);
    if (!in) Refuse(name + ": cannot read the password file");
    password = FirstLine(in);
  }
  if (password.empty()) throw MksfxError(EXIT_BAD_USAGE, "mksfx: the password must not be empty");
  return password;
}
