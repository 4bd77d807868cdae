// The program's exit status, decided from what the run recorded in the shared state.
//
// A script that runs the program unattended learns from the status alone whether the
// files arrived: 0 when a pass ran to its end and no stop box was shown; 1 when a check at
// start failed, the latest pass was cancelled, aborted or failed, no pass ran, or the
// command after the pass could not be started; and when a program was started, that
// program's own status, which the program's entry collects once the windows are gone.
#pragma once

// WinMain's result when the status is that of the program the run started.
constexpr int EXIT_STATUS_OF_COMMAND = -1;

constexpr int EXIT_SUCCEEDED = 0;
constexpr int EXIT_FAILED = 1;
// An unknown switch written with two dashes: the usage, and nothing done.
constexpr int EXIT_BAD_SWITCH = 2;

// EXIT_SUCCEEDED, EXIT_FAILED or EXIT_STATUS_OF_COMMAND, from sfx.lastPass,
// sfx.stopBoxShown and sfx.commandRun.
int ExitStatus();
