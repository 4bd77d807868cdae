// What the C++ library does in the stub when one of its own checks fails: abort.
//
// The containers and strings report a request they cannot meet (a size beyond what they
// can hold, an array length that overflows, an index out of range) through these
// functions. The library defines them all in one object, which constructs the standard
// exception classes from texts; those bring in the old reference-counted string, the
// random device that shares its object, and every member of both string classes, since
// that object's unwind tables keep each of its functions (about 60 KB of the stub). The
// stub's own code never asks for such a size or index, and nothing in it catches the
// library's exceptions, so a failure here would end the program by std::terminate
// anyway; these definitions end it at once, and their presence keeps the library's
// object out of the link.
#include <bits/functexcept.h>  // the library's declarations, which these must match
#include <cstdlib>

namespace std {

[[noreturn]] void __throw_bad_exception() { std::abort(); }
[[noreturn]] void __throw_bad_alloc() { std::abort(); }
[[noreturn]] void __throw_bad_array_new_length() { std::abort(); }
[[noreturn]] void __throw_bad_cast() { std::abort(); }
[[noreturn]] void __throw_bad_typeid() { std::abort(); }
[[noreturn]] void __throw_logic_error(const char*) { std::abort(); }
[[noreturn]] void __throw_domain_error(const char*) { std::abort(); }
[[noreturn]] void __throw_invalid_argument(const char*) { std::abort(); }
[[noreturn]] void __throw_length_error(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
[[noreturn]] void __throw_runtime_error(const char*) { std::abort(); }
[[noreturn]] void __throw_range_error(const char*) { std::abort(); }
[[noreturn]] void __throw_overflow_error(const char*) { std::abort(); }
[[noreturn]] void __throw_underflow_error(const char*) { std::abort(); }
// An empty std::function called; defined apart from the others, with its exception class.
[[noreturn]] void __throw_bad_function_call() { std::abort(); }

}  // namespace std
