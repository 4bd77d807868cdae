// The program's life: entry, start-up checks, own data, configuration, command line.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The 30-byte record that the building tool fills in the stub's own data.
#pragma pack(push, 1)
struct SfxHeader {
  uint8_t signature[8];  // "QJV" 01 "sfx" 02
  uint32_t stubCrc;
  uint32_t archiveStart;
  uint32_t configOffset;
  uint32_t endRecordOffset;
  uint32_t totalSize;
  uint8_t flagsA;
  uint8_t flagsB;
};
#pragma pack(pop)
static_assert(sizeof(SfxHeader) == 30);

// The record as the program was loaded with it, read through a volatile access so that
// the compiler cannot fold the values the building tool has not yet written.
SfxHeader StubHeader();

int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show);
void FreeStub();
void InitStub();
void VerifyStubCrc(uint32_t length, uint32_t expectedCrc, const SfxHeader& header);
void LoadMessages();
void LoadConfig();
void ParseCommandLine(char* commandLine);
