// PieceDeflater on zlib: the stream is reset for every piece, so that a piece's output
// depends on its bytes alone.
#include "pack/piece_deflater.h"

#include <zlib.h>

namespace {
z_stream* Stream(void* state) { return static_cast<z_stream*>(state); }
}  // namespace

PieceDeflater::PieceDeflater(int level) : state_(new z_stream{}) {
  if (deflateInit2(Stream(state_), level < 9 ? level : 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete Stream(state_);
    state_ = nullptr;
  }
}

PieceDeflater::~PieceDeflater() {
  if (!state_) return;
  deflateEnd(Stream(state_));
  delete Stream(state_);
}

bool PieceDeflater::Compress(const char* data, size_t length, std::string& out) {
  z_stream* z = Stream(state_);
  if (deflateReset(z) != Z_OK) return false;
  out.resize(deflateBound(z, static_cast<uLong>(length)));
  // A piece is at most a few megabytes, well inside zlib's 32-bit counts.
  z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z->avail_in = static_cast<uInt>(length);
  z->next_out = reinterpret_cast<Bytef*>(out.data());
  z->avail_out = static_cast<uInt>(out.size());
  int result = deflate(z, Z_FINISH);
  out.resize(z->total_out);
  return result == Z_STREAM_END;
}

uint32_t PieceCrc(uint32_t crc, const char* data, size_t length) {
  return static_cast<uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(length)));
}
