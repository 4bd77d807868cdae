// WinMain as a whole: a fatal error at start-up shows one stop box without owner, no
// dialog comes up, and the program ends with exit status 1, its resources released.
#include <gtest/gtest.h>

#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"
#include "support/scoped_seam.h"

namespace {

TEST(WinMainTest, OwnFileUnreadableEndsWithOneStopBoxAndExitStatusOne) {
  ScopedSeam seam;
  seam.FailDos(0x716C, 5);  // the program's own file cannot be opened
  // The stop box is answered unseen, so any wait for the user would be a dialog's.
  seam->answerMessageBox = [](const MessageBoxCall&) { return IDOK; };
  bool dialogWaited = false;
  seam->idle = [&](HWND) {
    dialogWaited = true;
    return false;
  };
  char commandLine[] = "/AUTO /tmp/never";
  EXPECT_EQ(WinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL), 1);

  seam.ExpectOneStopBox(headerCorruptText);
  EXPECT_FALSE(dialogWaited);
  EXPECT_EQ(sfx.mainDialog, nullptr);
  EXPECT_EQ(sfx.archiveFile, 0);
}

}  // namespace
