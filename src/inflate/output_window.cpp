// The `OutputWindow`: decoded bytes pass from the window, in order, to outputNext in
// pieces that fill the output buffer (IO_PIECE bytes); and the one-call memory mode.
#include <cstring>

#include "inflate/inflate.h"
#include "inflate/inflate_state.h"
#include "spine/sfx_state.h"

void FlushWindow(uint16_t n) {
  const uint8_t* from = sfx.decodeWindow;
  if (sfx.memoryOutput) {
    // The output runs on at outputNext, so the bytes move in one copy; FlushOutput then
    // sees each buffer that the copy filled, as if they had gone out one by one. A
    // bounded destination takes what fits and refuses the rest.
    uint32_t take = n;
    if (inflateState.outputLimit) {
      size_t room = static_cast<size_t>(inflateState.outputLimit - sfx.outputNext);
      if (take > room) {
        take = static_cast<uint32_t>(room);
        inflateState.outputRefused = 1;
      }
    }
    std::memcpy(sfx.outputNext, from, take);
    sfx.outputNext += take;
    uint32_t filled = sfx.outputCount + take;
    for (; filled >= IO_PIECE; filled -= IO_PIECE) {
      sfx.outputCount = IO_PIECE;
      FlushOutput();
    }
    sfx.outputCount = static_cast<uint16_t>(filled);
    return;
  }
  while (n) {
    uint16_t run = static_cast<uint16_t>(IO_PIECE - sfx.outputCount);
    if (run > n) run = n;
    std::memcpy(sfx.outputNext, from, run);
    sfx.outputNext += run;
    sfx.outputCount = static_cast<uint16_t>(sfx.outputCount + run);
    from += run;
    n = static_cast<uint16_t>(n - run);
    if (sfx.outputCount == IO_PIECE) FlushOutput();
  }
}

int InflateToMemory(const uint8_t* input, uint16_t length, uint8_t* dest, uint32_t destSize) {
  // No entry bytes may be fetched: whatever the stream does at its end, the look-ahead
  // finds the end of the input and never reaches the archive.
  uint64_t entryLeft = sfx.compressedLeft;
  sfx.compressedLeft = 0;
  sfx.inputNext = const_cast<uint8_t*>(input);
  sfx.inputLeft = static_cast<int16_t>(length);
  sfx.outputNext = dest;
  inflateState.outputLimit = dest + destSize;
  sfx.outputCount = 0;
  sfx.memoryOutput = 1;
  int result = INFLATE_OK;
  CATCHBUF point;
  int code = Catch(point, [&] { result = Inflate(); });
  sfx.memoryOutput = 0;
  inflateState.outputLimit = nullptr;
  sfx.compressedLeft = entryLeft;
  if (code) Throw(sfx.unwindPoint, code);  // on to the point that was armed before us
  return result;
}
