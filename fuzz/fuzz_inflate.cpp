// fuzz_inflate: raw DEFLATE streams through memory mode into a destination of a chosen
// size, and through file mode from a file made of the input; whenever zlib decodes the
// same stream within the destination, our decoder must agree byte for byte.
//
// The first input byte chooses the destination size; the rest is the stream.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "crypt/crc32.h"
#include "inflate/inflate.h"
#include "spine/sfx_state.h"

namespace {

const uint8_t* fileNext;  // what FileRead hands out next

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  MakeCrcTable();
  sfx.decodeWindow = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, DECODE_WINDOW_SIZE));
  sfx.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
  sfx.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
}

}  // namespace

// The archive: the fuzzer's input, read in the byte source's pieces.
int16_t FileRead(int16_t, void* data, uint16_t count) {
  std::memcpy(data, fileNext, count);
  fileNext += count;
  return static_cast<int16_t>(count);
}

// File mode runs into a checksumming sink; memory mode only lets the output run on.
void FlushOutput() {
  if (!sfx.memoryOutput) {
    UpdateCrc(sfx.outputBuffer, sfx.outputCount);
    sfx.outputNext = sfx.outputBuffer;
  }
  sfx.outputCount = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  Prepare();
  const size_t destSize = size_t{data[0]} * 1031;  // 0 to about 256 KB
  const uint8_t* stream = data + 1;
  const uint16_t length = static_cast<uint16_t>(size - 1);

  std::unique_ptr<uint8_t[]> dest(new uint8_t[destSize + 1]);
  int result = InflateToMemory(stream, length, dest.get(), static_cast<uint32_t>(destSize));
  size_t produced = static_cast<size_t>(sfx.outputNext - dest.get());
  if (produced > destSize) __builtin_trap();

  // A stream zlib finishes within the destination is valid: we must produce the same.
  std::unique_ptr<uint8_t[]> expected(new uint8_t[destSize + 1]);
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = const_cast<Bytef*>(stream);
  z.avail_in = length;
  z.next_out = expected.get();
  z.avail_out = static_cast<uInt>(destSize);
  int status = inflate(&z, Z_FINISH);
  if (status == Z_STREAM_END) {
    if (result != 0 || produced != z.total_out ||
        std::memcmp(dest.get(), expected.get(), produced) != 0)
      __builtin_trap();
  }
  inflateEnd(&z);

  // File mode over the same bytes: pieces in, 2048-byte buffers out, bounded work.
  fileNext = stream;
  sfx.compressedLeft = length;
  sfx.inputLeft = 0;
  sfx.outputCount = 0;
  sfx.outputNext = sfx.outputBuffer;
  sfx.runningCrc = 0xFFFFFFFF;
  int fileResult = Inflate();
  if (status == Z_STREAM_END && fileResult != 0) __builtin_trap();
  return 0;
}
