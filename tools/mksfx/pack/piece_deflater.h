// PieceDeflater: raw DEFLATE of one piece of a file, and the CRC-32 of its bytes, for the
// workers of ParallelCompressor. Each worker holds its own; a piece's output depends on the
// piece alone, whatever the number of workers.
//
// piece_deflater_libdeflate.cpp compresses with libdeflate (faster, and smaller than zlib's
// best at its level); piece_deflater_zlib.cpp with zlib, where no libdeflate is at hand
// (the Windows build). The build takes one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class PieceDeflater {
 public:
  PieceDeflater();
  ~PieceDeflater();
  PieceDeflater(const PieceDeflater&) = delete;
  PieceDeflater& operator=(const PieceDeflater&) = delete;

  bool ok() const { return state_ != nullptr; }
  // A complete raw DEFLATE stream of the bytes (its last block marked final); false when
  // the compressor fails.
  bool Compress(const char* data, size_t length, std::string& out);

 private:
  void* state_;
};

// CRC-32 (ZIP's) of the bytes, going on from crc.
uint32_t PieceCrc(uint32_t crc, const char* data, size_t length);
