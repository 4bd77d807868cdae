// The one instance of the shared state and the program's fixed texts.
#include "spine/sfx_state.h"

SfxState sfx;

const char title[38] = "Ferrox Self-Extractor";

// The building tool finds this record in the stub's file by its signature and fills in
// the fields; the 24 bytes behind it are spare and never read.
struct StubHeaderArea {
  SfxHeader header;
  uint8_t spare[24];
};
static_assert(sizeof(StubHeaderArea) == 54);

[[gnu::used]] volatile StubHeaderArea stubHeaderArea = {
    {{'Q', 'J', 'V', 0x01, 's', 'f', 'x', 0x02}, 0, 0, 0, 0, 0, 0, 0}, {}};

volatile SfxHeader& StubHeaderData() { return stubHeaderArea.header; }

SfxHeader StubHeader() {
  SfxHeader copy;
  const volatile uint8_t* from = reinterpret_cast<const volatile uint8_t*>(&stubHeaderArea.header);
  uint8_t* to = reinterpret_cast<uint8_t*>(&copy);
  for (size_t i = 0; i < sizeof copy; ++i) to[i] = from[i];
  return copy;
}
