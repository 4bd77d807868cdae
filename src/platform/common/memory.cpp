// Local and global memory over the C heap: zero-filled blocks, global ones behind handles.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/kernel.h"
#include "platform/seam.h"

// A global block is one heap allocation: this header, then the caller's bytes. The
// handle is the header's address, so GlobalHandle finds it again from a locked pointer.
struct HGLOBAL__ {
  uint32_t magic;
  uint32_t lockCount;
  DWORD size;
  alignas(std::max_align_t) unsigned char data[1];
};

namespace {

constexpr uint32_t GLOBAL_MAGIC = 0x424C4F47;  // "GLOB"
constexpr uint32_t FREED_MAGIC = 0x45455246;   // "FREE"

bool AllocationRefused(size_t size) {
  PlatformSeam* seam = CurrentSeam();
  return seam && seam->failAllocation && seam->failAllocation(size);
}

HGLOBAL__* Header(const void* pointer) {
  auto* bytes = static_cast<const unsigned char*>(pointer) - offsetof(HGLOBAL__, data);
  return const_cast<HGLOBAL__*>(reinterpret_cast<const HGLOBAL__*>(bytes));
}

}  // namespace

void* LocalAlloc(UINT flags, size_t size) {
  (void)flags;  // every block is zero-filled, asked or not
  if (AllocationRefused(size)) return nullptr;
  return calloc(1, size ? size : 1);
}

void* LocalFree(void* block) {
  free(block);
  return nullptr;
}

HGLOBAL GlobalAlloc(UINT flags, DWORD size) {
  (void)flags;
  if (AllocationRefused(size)) return nullptr;
  void* raw = calloc(1, offsetof(HGLOBAL__, data) + (size ? size : 1));
  if (!raw) return nullptr;
  auto* block = static_cast<HGLOBAL__*>(raw);
  block->magic = GLOBAL_MAGIC;
  block->size = size;
  return block;
}

void* GlobalLock(HGLOBAL block) {
  if (!block || block->magic != GLOBAL_MAGIC) return nullptr;
  ++block->lockCount;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL block) {
  if (!block || block->magic != GLOBAL_MAGIC || block->lockCount == 0) return FALSE;
  return --block->lockCount != 0;  // TRUE while the block is still locked
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!block) return nullptr;
  if (block->magic != GLOBAL_MAGIC) return block;  // not ours: refused, as the classic call does
  block->magic = FREED_MAGIC;
  free(block);
  return nullptr;
}

HGLOBAL GlobalHandle(const void* pointer) {
  if (!pointer) return nullptr;
  HGLOBAL__* block = Header(pointer);
  return block->magic == GLOBAL_MAGIC ? block : nullptr;
}
