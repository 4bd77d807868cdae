// The program's life: entry, start-up checks, own data, configuration, command line.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "spine/sfx_state.h"

// The program's whole life. The result is the exit status: EXIT_SUCCEEDED, EXIT_FAILED or
// EXIT_STATUS_OF_COMMAND (spine/exit_status.h).
int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show);
void FreeStub();
void InitStub();
void VerifyStubCrc(uint32_t length, uint32_t expectedCrc, const SfxHeader& header);
void LoadMessages();
void LoadConfig();
void ParseCommandLine(char* commandLine);
// The start-up options, the start-up text, the command line and the long-name question.
// Returns 0 when the user chose not to go on: the program then ends at once.
uint16_t ApplyStartupOptions(char* commandLine);
