// What the shipped stubs do when the C++ runtime must terminate: abort, without a word.
// The runtime's default handler prints the type of an uncaught exception and for that
// brings in the whole symbol demangler, about a third of the C++ runtime that a stub
// would otherwise carry. A stub catches every unwind it raises, so a termination is a
// fault in the program and the message would help nobody who runs a self-extracting file.
//
// The runtime keeps its handler in this variable, set to its default where it is defined;
// a definition here takes the place of that one at link time (the same as a call to
// std::set_terminate before main, but without linking the default in).
#include <cstdlib>
#include <exception>

namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = std::abort;
}

// The default handler itself, where the runtime names it directly (mingw's does): the
// same silent end, so that its demangling is not linked in either.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}
