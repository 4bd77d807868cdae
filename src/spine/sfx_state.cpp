// The one instance of the shared state and the program's fixed texts.
#include "spine/sfx_state.h"

SfxState sfx;

const char title[38] = "Ferrox Self-Extractor";

// The building tool finds this record in the stub's file by its signature and fills in
// the fields; the 24 bytes behind it are spare, or hold the 64-bit values (SfxWideFields).
struct StubHeaderArea {
  SfxHeader header;
  uint8_t spare[SFX_HEADER_SPARE];
};
static_assert(sizeof(StubHeaderArea) == sizeof(SfxHeader) + SFX_HEADER_SPARE);

// The header as the stub is built: its signature, every field zero.
constexpr SfxHeader UnpatchedHeader() {
  SfxHeader header{};
  for (size_t i = 0; i < SFX_SIGNATURE_SIZE; ++i) header.signature[i] = SFX_SIGNATURE[i];
  return header;
}

[[gnu::used]] volatile StubHeaderArea stubHeaderArea = {UnpatchedHeader(), {}};

volatile SfxHeader& StubHeaderData() { return stubHeaderArea.header; }

SfxHeader StubHeader() {
  SfxHeader copy;
  const volatile uint8_t* from = reinterpret_cast<const volatile uint8_t*>(&stubHeaderArea.header);
  uint8_t* to = reinterpret_cast<uint8_t*>(&copy);
  for (size_t i = 0; i < sizeof copy; ++i) to[i] = from[i];
  return copy;
}

volatile uint8_t* StubHeaderSpare() { return stubHeaderArea.spare; }

namespace {

// The 32-bit value of a field, or its wide value where the field is at its mark and the
// spare bytes hold the extension.
uint64_t WideOr(uint32_t narrow, size_t wideAt) {
  uint8_t spare[SFX_HEADER_SPARE];
  for (size_t i = 0; i < sizeof spare; ++i) spare[i] = stubHeaderArea.spare[i];
  if (narrow != WIDE_FIELD_MARK || !HasWideFields(spare)) return narrow;
  return Get64(spare + wideAt);
}

}  // namespace

uint64_t StubEndRecordOffset() {
  return WideOr(StubHeader().endRecordOffset, offsetof(SfxWideFields, endRecordOffset));
}

uint64_t StubTotalSize() { return WideOr(StubHeader().totalSize, offsetof(SfxWideFields, totalSize)); }
