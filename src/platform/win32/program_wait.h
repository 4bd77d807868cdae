// The program started by WinExec, which the stub waits for at its end.
#pragma once

#include <cstdint>

// Waits for the last program that WinExec started; false when none was started.
bool WaitForStartedProgram(uint32_t& exitCode);
