// fuzz_inflate: raw DEFLATE streams through memory mode into a destination of a chosen
// size, and through file mode from the input read in the byte source's pieces, plain or
// encrypted; the two modes must agree on every stream, and whenever zlib decodes the same
// stream within the destination, both must agree with zlib byte for byte and on the CRC.
// A stream that zlib finds cut short must be bad data in both.
//
// The first input byte chooses the destination size and, by its lowest bit, whether file
// mode reads the stream encrypted (and so decrypts it across its pieces); the rest is the
// stream. Each run starts with a zero-filled window, so that a distance reaching before
// the stream reads the same bytes in every run.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "crypt/crc32.h"
#include "crypt/traditional.h"
#include "inflate/inflate.h"
#include "inflate/inflate_seam.h"
#include "inflate/inflate_state.h"
#include "spine/sfx_state.h"

namespace {

const char PASSWORD[] = "fuzz";

const uint8_t* fileNext;  // what ReadEntryData hands out next

// What file mode's output must match, and what it has matched so far.
struct FileSink {
  const uint8_t* reference = nullptr;  // memory mode's output
  size_t referenceSize = 0;
  size_t total = 0;                    // bytes passed on
  bool differs = false;
};
FileSink sink;

void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  MakeCrcTable();
  sfx.decodeWindow = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, DECODE_WINDOW_SIZE));
  sfx.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
  sfx.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
}

// The bytes of file mode's output, as far as memory mode's output reaches, are compared
// with it as they go out; beyond it they are only counted and checksummed.
void TakeFileOutput(const uint8_t* bytes, size_t count) {
  if (sink.total < sink.referenceSize) {
    size_t n = std::min(count, sink.referenceSize - sink.total);
    if (std::memcmp(bytes, sink.reference + sink.total, n) != 0) sink.differs = true;
  }
  UpdateCrc(bytes, static_cast<uint16_t>(count));
  sink.total += count;
}

struct FileRun {
  int result;
  size_t total;
  uint32_t crc;
  bool differs;
};

// File mode over the stream as an entry's data, decrypted when it is given encrypted.
FileRun InflateFile(const uint8_t* data, uint16_t length, bool encrypted,
                    const uint8_t* reference, size_t referenceSize) {
  std::memset(sfx.decodeWindow, 0, DECODE_WINDOW_SIZE);
  sink = FileSink{reference, referenceSize, 0, false};
  fileNext = data;
  sfx.compressedLeft = length;
  sfx.inputLeft = 0;
  sfx.outputCount = 0;
  sfx.outputNext = sfx.outputBuffer;
  sfx.runningCrc = 0xFFFFFFFF;
  EntryEncrypted() = encrypted ? 1 : 0;
  if (encrypted) InitKeys(PASSWORD);  // the keys as the encryption header leaves them
  int result = Inflate();
  EntryEncrypted() = 0;
  TakeFileOutput(sfx.outputBuffer, sfx.outputCount);  // what the pass writes after Inflate
  return {result, sink.total, ~sfx.runningCrc, sink.differs};
}

}  // namespace

// What the program supplies to the decoder (inflate_seam.h): the archive, which is the
// fuzzer's input read in the byte source's pieces, and the output side below.
int16_t ReadEntryData(void* data, uint16_t count) {
  std::memcpy(data, fileNext, count);
  fileNext += count;
  return static_cast<int16_t>(count);
}

// File mode goes into the sink; memory mode only lets the output run on.
void FlushOutput() {
  if (!sfx.memoryOutput) {
    TakeFileOutput(sfx.outputBuffer, sfx.outputCount);
    sfx.outputNext = sfx.outputBuffer;
  }
  sfx.outputCount = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  Prepare();
  const size_t destSize = size_t{data[0]} * 1031;  // 0 to about 256 KB
  const bool encrypted = data[0] & 1;
  const uint8_t* stream = data + 1;
  const uint16_t length = static_cast<uint16_t>(size - 1);

  std::memset(sfx.decodeWindow, 0, DECODE_WINDOW_SIZE);
  std::unique_ptr<uint8_t[]> dest(new uint8_t[destSize + 1]);
  int result = InflateToMemory(stream, length, dest.get(), static_cast<uint32_t>(destSize));
  const bool refused = inflateState.outputRefused;
  size_t produced = static_cast<size_t>(sfx.outputNext - dest.get());
  if (produced > destSize) __builtin_trap();

  // The archive's bytes: the stream itself, or encrypted as an entry's data.
  std::unique_ptr<uint8_t[]> entry(new uint8_t[length + 1]);
  std::memcpy(entry.get(), stream, length);
  if (encrypted) {
    InitKeys(PASSWORD);
    for (uint16_t i = 0; i < length; ++i) {
      uint8_t plain = entry[i];
      entry[i] = static_cast<uint8_t>(plain ^ DecryptByte());
      UpdateKeys(plain);
    }
  }
  FileRun file = InflateFile(entry.get(), length, encrypted, dest.get(), produced);

  // Both modes decode the same stream alike: the same result and output, unless the
  // destination refused output that file mode passes on.
  if (file.differs) __builtin_trap();
  if (refused) {
    if (result != 1 || produced != destSize || file.total <= destSize) __builtin_trap();
  } else if (file.result != result || file.total != produced) {
    __builtin_trap();
  }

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
    auto crc = static_cast<uint32_t>(crc32(0, expected.get(), static_cast<uInt>(z.total_out)));
    if (file.result != 0 || file.total != z.total_out || file.crc != crc) __builtin_trap();
  } else if (status == Z_BUF_ERROR && z.avail_in == 0 && z.avail_out != 0) {
    // zlib wants more input with room left: the stream is cut short, and only bits beyond
    // the input could end it.
    if (result == 0 || file.result == 0) __builtin_trap();
  }
  inflateEnd(&z);
  return 0;
}
