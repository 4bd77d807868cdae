// Loading libX11 and Xft with dlopen and filling the function table.
#include "platform/x11/x_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <type_traits>

namespace x11 {
namespace {

XLibrary library;

const char* LibraryName(const char* variable, const char* usual) {
  const char* chosen = std::getenv(variable);
  return chosen && *chosen ? chosen : usual;
}

// Every name of the list found in handle; false (and the pointers left unset) otherwise.
template <typename Fill>
bool Resolve(void* handle, Fill fill) {
  bool complete = true;
  fill([&](auto& pointer, const char* name) {
    void* symbol = dlsym(handle, name);
    if (!symbol) complete = false;
    pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(symbol);
  });
  return complete;
}

}  // namespace

bool LoadXLibrary() {
  static int loaded = -1;  // -1 not tried, else the answer
  if (loaded >= 0) return loaded == 1;
  loaded = 0;
  void* xlib = dlopen(LibraryName("FERROX_X11_LIBRARY", "libX11.so.6"), RTLD_NOW | RTLD_LOCAL);
  if (!xlib) return false;
  bool complete = Resolve(xlib, [&](auto&& set) {
#define FERROX_X_RESOLVE(name) set(library.name, #name);
    FERROX_XLIB_FUNCTIONS(FERROX_X_RESOLVE)
  });
  if (!complete) {
    library = XLibrary{};
    dlclose(xlib);
    return false;
  }
  // Xft brings fontconfig and FreeType in as its own dependencies.
  if (void* xft = dlopen(LibraryName("FERROX_XFT_LIBRARY", "libXft.so.2"), RTLD_NOW | RTLD_LOCAL)) {
    library.hasXft = Resolve(xft, [&](auto&& set) { FERROX_XFT_FUNCTIONS(FERROX_X_RESOLVE) });
#undef FERROX_X_RESOLVE
    if (!library.hasXft) dlclose(xft);
  }
  if (library.hasXft)
    if (void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
      library.FcFini = reinterpret_cast<void (*)()>(dlsym(fontconfig, "FcFini"));
  loaded = 1;
  return true;
}

const XLibrary& X() { return library; }

}  // namespace x11
