// The program's life: entry, start-up checks, own data, configuration, command line.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "startup/sfx_state.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show);
void FreeStub();
void InitStub();
void VerifyStubCrc(uint32_t length, uint32_t expectedCrc, const SfxHeader& header);
void LoadMessages();
void LoadConfig();
void ParseCommandLine(char* commandLine);
