// What std::terminate does in the Windows stub. The library's own handler names the
// exception on standard error, which a GUI program does not have, and brings the C++
// name demangler with it (a third of the stub's size); this one ends the program at once.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
