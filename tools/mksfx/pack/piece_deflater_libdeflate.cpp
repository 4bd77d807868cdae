// PieceDeflater on libdeflate.
#include "pack/piece_deflater.h"

#include <libdeflate.h>

namespace {
libdeflate_compressor* Compressor(void* state) { return static_cast<libdeflate_compressor*>(state); }
}  // namespace

// A failed allocation leaves state_ null; callers check ok() first, since Compress uses it
// untested.
PieceDeflater::PieceDeflater(int level) : state_(libdeflate_alloc_compressor(level)) {}

PieceDeflater::~PieceDeflater() {
  if (state_) libdeflate_free_compressor(Compressor(state_));
}

bool PieceDeflater::Compress(const char* data, size_t length, std::string& out) {
  // Room for the worst case at this length, cut to the real size afterwards.
  out.resize(libdeflate_deflate_compress_bound(Compressor(state_), length));
  size_t size = libdeflate_deflate_compress(Compressor(state_), data, length, out.data(), out.size());
  out.resize(size);
  // Even empty input gives a non-empty stream, so 0 can only mean failure.
  return size > 0;
}

uint32_t PieceCrc(uint32_t crc, const char* data, size_t length) {
  return libdeflate_crc32(crc, data, length);
}
