// What the inflate tests share: the decoder's buffers, an output side that collects what
// the decoder passes on, zlib as the reference compressor, and sample data.
#pragma once

#include <cstdint>
#include <string>

// Allocates the window and buffers as the program does, with a zero-filled window, and
// builds the CRC table. Releases them again on destruction.
class DecoderBuffers {
 public:
  DecoderBuffers();
  ~DecoderBuffers();
  DecoderBuffers(const DecoderBuffers&) = delete;
  DecoderBuffers& operator=(const DecoderBuffers&) = delete;
};

struct InflateRun {
  int result = -1;
  std::string output;   // everything passed on (file mode: through FlushOutput and the rest)
  uint32_t crc = 0;     // file mode: the complemented CRC of the output, as ExtractFile checks
  int flushes = 0;      // FlushOutput calls made by the decoder, each for a full buffer
};

// Memory mode through InflateToMemory into a destination of exactly destSize bytes.
InflateRun InflateMemory(const std::string& stream, size_t destSize);
// File mode: the stream as an entry's data in a file, read through FileRead in 2048-byte
// pieces, decrypted when password is given (stream is then the encrypted data).
InflateRun InflateFile(const std::string& stream, const char* password = nullptr);

// Sample data of about size bytes, the same for the same kind and size every time.
enum class Sample { Text, Binary, Random, Repetitive, Sources };
std::string MakeSample(Sample kind, size_t size);
const char* SampleName(Sample kind);
