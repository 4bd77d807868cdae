// The one way mksfx gives up: a message for standard error and the exit code that goes with it.
#pragma once

#include <stdexcept>
#include <string>

constexpr int EXIT_BAD_INPUT = 1;
constexpr int EXIT_BAD_USAGE = 2;

struct MksfxError : std::runtime_error {
  MksfxError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
  int code;
};

// Bad input: an archive, a file or a text that the stub could not use.
[[noreturn]] inline void Refuse(const std::string& message) {
  throw MksfxError(EXIT_BAD_INPUT, message);
}
