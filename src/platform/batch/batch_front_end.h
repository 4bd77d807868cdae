// The batch front end: a user who presses Enter whenever the program waits.
#pragma once

#include "platform/wm/driver.h"

const WmDriver* BatchFrontEnd();
// Where the batch user reads passwords from and writes the message boxes to: open file
// descriptors, or -1 for standard input and standard error (unless a test says otherwise).
void SetBatchStreams(int inputFd, int outputFd);
