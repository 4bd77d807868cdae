// The global allocation functions of the shipped stubs, free of the C++ runtime's exceptions.
//
// The runtime's operator new throws std::bad_alloc when memory runs out, and with that one
// throw a stub would carry the runtime's exception support, the unwinder and its tables.
// Nothing in a stub catches bad_alloc: there it reached the terminate handler, which ends
// the program without a word (terminate_handler.cpp: abort). Here an allocation that fails
// ends it the same way, at once. The forms that take std::nothrow answer null instead, as
// the runtime's do. Builds for testing keep the runtime's own functions.
#include <cstdlib>
#include <new>

namespace {

void* TryAllocate(std::size_t size) { return std::malloc(size ? size : 1); }

void* Allocate(std::size_t size) {
  void* block = TryAllocate(size);
  if (!block) std::abort();
  return block;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
