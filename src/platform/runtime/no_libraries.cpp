// The static stub loads no libraries. A statically linked C library can load one only on
// a system whose C library is the very one it was linked from, and musl-based systems
// have none to offer; so here every load answers "not found", as on a system without the
// library, and the callers carry on without it (the 3D controls). The static stub is
// linked with --wrap for these functions: the platform's calls land here, and nothing in
// it calls the C library's loader.

extern "C" {

void* __wrap_dlopen(const char*, int) { return nullptr; }

void* __wrap_dlsym(void*, const char*) { return nullptr; }

}  // extern "C"
