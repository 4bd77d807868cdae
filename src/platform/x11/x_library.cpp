// Loading libX11 and Xft with dlopen and filling the function table.
#include "platform/x11/x_library.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace x11 {

XLibrary library;

namespace {

const char* LibraryName(const char* variable, const char* usual) {
  const char* chosen = std::getenv(variable);
  return chosen && *chosen ? chosen : usual;
}

// Each list as data that one loop walks: the names in one string, one after the other, and
// where each pointer sits in XLibrary. A call per function written out would be several
// times the size, and a table of name pointers would have to be relocated at every start.
#define FERROX_X_NAME(name) #name "\0"
#define FERROX_X_OFFSET(name) static_cast<uint16_t>(offsetof(XLibrary, name)),
constexpr char kXlibNames[] = FERROX_XLIB_FUNCTIONS(FERROX_X_NAME);
constexpr uint16_t kXlibOffsets[] = {FERROX_XLIB_FUNCTIONS(FERROX_X_OFFSET)};
constexpr char kXftNames[] = FERROX_XFT_FUNCTIONS(FERROX_X_NAME);
constexpr uint16_t kXftOffsets[] = {FERROX_XFT_FUNCTIONS(FERROX_X_OFFSET)};
#undef FERROX_X_NAME
#undef FERROX_X_OFFSET

// Every name of the list found in handle; false (and the pointers left unset) otherwise.
// dlsym answers a function as a void*, which POSIX lets stand for a function pointer.
bool Resolve(void* handle, const char* names, const uint16_t* offsets, size_t count) {
  bool complete = true;
  for (size_t i = 0; i < count; ++i, names += std::strlen(names) + 1) {
    void* symbol = dlsym(handle, names);
    if (!symbol) complete = false;
    std::memcpy(reinterpret_cast<char*>(&library) + offsets[i], &symbol, sizeof symbol);
  }
  return complete;
}

}  // namespace

bool LoadXLibrary() {
  static int loaded = -1;  // -1 not tried, else the answer
  if (loaded >= 0) return loaded == 1;
  loaded = 0;
  void* xlib = dlopen(LibraryName("FERROX_X11_LIBRARY", "libX11.so.6"), RTLD_NOW | RTLD_LOCAL);
  if (!xlib) return false;
  if (!Resolve(xlib, kXlibNames, kXlibOffsets, std::size(kXlibOffsets))) {
    library = XLibrary{};
    dlclose(xlib);
    return false;
  }
  // Xft brings fontconfig and FreeType in as its own dependencies: dlsym on its handle
  // finds their functions too.
  if (void* xft = dlopen(LibraryName("FERROX_XFT_LIBRARY", "libXft.so.2"), RTLD_NOW | RTLD_LOCAL)) {
    library.hasXft = Resolve(xft, kXftNames, kXftOffsets, std::size(kXftOffsets));
    if (!library.hasXft) dlclose(xft);
  }
  loaded = 1;
  return true;
}

}  // namespace x11
