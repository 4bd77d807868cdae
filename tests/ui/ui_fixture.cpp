// The fixture of the dialog tests: shared state, the stub's texts, the header.
#include "ui/ui_fixture.h"

#include "crypt/crc32.h"
#include "spine/fatal.h"
#include "startup/startup.h"
#include "fileio/file_io.h"
#include "ui/ui.h"

namespace {

// Copies byte by byte because the implicit struct assignment cannot write to a volatile object;
// the volatile stores also keep the compiler from dropping the writes or assuming the old
// contents.
void PutHeader(const SfxHeader& header) {
  volatile SfxHeader& data = StubHeaderData();
  const uint8_t* from = reinterpret_cast<const uint8_t*>(&header);
  volatile uint8_t* to = reinterpret_cast<volatile uint8_t*>(&data);
  for (size_t i = 0; i < sizeof header; ++i) to[i] = from[i];
}

}  // namespace

// Reads the whole header, changes the one field and writes it all back, so the other fields keep
// their current values, including those set earlier in the same test.
void SetHeaderField(uint32_t SfxHeader::*field, uint32_t value) {
  SfxHeader header = StubHeader();
  header.*field = value;
  PutHeader(header);
}

void StubTest::SetUp() {
  savedHeader_ = StubHeader();
  // The reset comes before the allocations: done after them, it would wipe the new buffer
  // pointers.
  sfx = SfxState{};
  sfx.decodeWindow = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, DECODE_WINDOW_SIZE));
  sfx.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
  sfx.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
  sfx.messageBuffer = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, MESSAGE_BUFFER_SIZE));
  LoadMessages();
  MakeCrcTable();
}

void StubTest::TearDown() {
  ReleasePassword();
  // These pointers live only in sfx, so the blocks are freed before the reset below clears them.
  if (sfx.introText) LocalFree(sfx.introText);
  if (sfx.messageBlock) LocalFree(sfx.messageBlock);
  if (sfx.messageBuffer) LocalFree(sfx.messageBuffer);
  FreeStub();
  sfx = SfxState{};
  PutHeader(savedHeader_);
}

void StubTest::SetFlags(uint8_t flagsA, uint8_t flagsB) {
  SfxHeader header = StubHeader();
  header.flagsA = flagsA;
  header.flagsB = flagsB;
  PutHeader(header);
}

// Keeps the order in which the boxes were shown, so index 0 is the first.
std::vector<std::string> StubTest::BoxTexts() {
  std::vector<std::string> texts;
  for (const auto& box : seam->messageBoxes)
    texts.push_back(box.text);
  return texts;
}
