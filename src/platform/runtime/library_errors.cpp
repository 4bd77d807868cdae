// The C++ library's error exits for the shipped stubs.
//
// Built without exceptions, the library's templates still report what they cannot do (a
// string or vector beyond its largest size, an index out of range, an empty function
// called) through these functions, which the library itself defines to throw: linking
// them would bring in the runtime's exception support again. Nothing in a stub catches
// such an exception, so it always reached the terminate handler, which ends the program
// without a word (terminate_handler.cpp: abort); these definitions take the place of the
// library's and end it the same way. Builds for testing keep the library's own.
#include <cstdlib>

namespace std {

[[noreturn]] void __throw_bad_alloc() { std::abort(); }
[[noreturn]] void __throw_bad_array_new_length() { std::abort(); }
[[noreturn]] void __throw_bad_function_call() { std::abort(); }
[[noreturn]] void __throw_length_error(const char*) { std::abort(); }
[[noreturn]] void __throw_logic_error(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
[[noreturn]] void __throw_invalid_argument(const char*) { std::abort(); }

}  // namespace std
