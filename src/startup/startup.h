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
// Takes the setup file's own switches (help, list, test, norun, "--" and what follows)
// out of the command line, in place, and records them in sfx (setupRequest, noRun,
// commandArguments, badSwitch); what is left is for ParseCommandLine.
void TakeSetupSwitches(char* commandLine);
// Does what sfx.setupRequest asks for in place of the dialog; the result is the exit status.
int RunSetupRequest();
// The start-up options, the start-up text, the command line and the long-name question.
// Returns 0 when the user chose not to go on: the program then ends at once.
uint16_t ApplyStartupOptions(char* commandLine);
