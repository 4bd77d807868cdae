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

// The compression levels an author may choose: libdeflate's, 1 the fastest and 12 the
// smallest. zlib, which has nine, takes 10 to 12 as its 9. The default writes within a
// few hundredths of a percent of 9 in four fifths of its time; 10 to 12 save a few
// percent more at four to ten times the cost (measured with bench_pack).
constexpr int MIN_LEVEL = 1;
constexpr int MAX_LEVEL = 12;
constexpr int DEFAULT_LEVEL = 8;
// From the default level up, a file of at most SMALL_FILE bytes is compressed at MAX_LEVEL
// as well and the smaller output kept: the 3,903 headers of /usr/include of 4 KiB or less
// (a tenth of its compressed bytes) come out 1.2% smaller, 36 KB, for a fifth more of the
// whole pack's processor time; larger files would pay less for the time.
constexpr size_t SMALL_FILE = 4096;
constexpr int SMALL_FILE_FROM_LEVEL = DEFAULT_LEVEL;

class PieceDeflater {
 public:
  explicit PieceDeflater(int level);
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
