// The output window: decoded bytes pass from the 32 KB window, in order, to outputNext in
// pieces that fill the 2048-byte output buffer; and the one-call memory mode.
#include <cstring>

#include "inflate/inflate.h"
#include "startup/sfx_state.h"

uint16_t windowPos;
uint16_t outputRefused;

void FlushWindow(uint16_t n) {
  const uint8_t* from = sfx.decodeWindow;
  while (n) {
    uint16_t run = static_cast<uint16_t>(IO_PIECE - sfx.outputCount);
    if (run > n) run = n;
    if (sfx.memoryOutput && sfx.outputLimit) {
      // A bounded destination takes what fits and refuses the rest.
      size_t room = static_cast<size_t>(sfx.outputLimit - sfx.outputNext);
      if (run > room) {
        std::memcpy(sfx.outputNext, from, room);
        sfx.outputNext += room;
        sfx.outputCount = static_cast<uint16_t>(sfx.outputCount + room);
        outputRefused = 1;
        return;
      }
    }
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
