// The output window: decoded bytes pass from the 32 KB window, in order, to outputNext in
// pieces that fill the 2048-byte output buffer; and the one-call memory mode.
#include <cstring>

#include "inflate/inflate.h"
#include "spine/sfx_state.h"

uint16_t windowPos;
uint16_t outputRefused;

void FlushWindow(uint16_t n) {
  const uint8_t* from = sfx.decodeWindow;
  if (sfx.memoryOutput) {
    // The output runs on at outputNext, so the bytes move in one copy; FlushOutput then
    // sees each buffer that the copy filled, as if they had gone out one by one. A
    // bounded destination takes what fits and refuses the rest.
    uint32_t take = n;
    if (sfx.outputLimit) {
      size_t room = static_cast<size_t>(sfx.outputLimit - sfx.outputNext);
      if (take > room) {
        take = static_cast<uint32_t>(room);
        outputRefused = 1;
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
  uint32_t entryLeft = sfx.compressedLeft;
  sfx.compressedLeft = 0;
  sfx.inputNext = const_cast<uint8_t*>(input);
  sfx.inputLeft = static_cast<int16_t>(length);
  sfx.outputNext = dest;
  sfx.outputLimit = dest + destSize;
  sfx.outputCount = 0;
  sfx.memoryOutput = 1;
  int result = 0;
  CATCHBUF point;
  int code = Catch(point, [&] { result = Inflate(); });
  sfx.memoryOutput = 0;
  sfx.outputLimit = nullptr;
  sfx.compressedLeft = entryLeft;
  if (code) Throw(sfx.unwindPoint, code);  // on to the point that was armed before us
  return result;
}
