// A scripted user for tests of dialogs: steps that run whenever a modal loop waits.
//
// Each time a modal loop of the window manager has nothing to do it calls the seam's idle
// hook; the scripted user then runs its next step (which types, clicks or moves the
// clock). When the steps are used up it answers "nobody there", and the loop closes the
// dialog, so a test whose script is short ends instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/seam.h"

class ScriptedUser {
 public:
  using Step = std::function<void(HWND active)>;
  explicit ScriptedUser(PlatformSeam& seam);
  ~ScriptedUser();
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

  ScriptedUser& Then(Step step);
  size_t StepsLeft() const { return steps_.size() - next_; }
  // The window that took the keys at each step that ran.
  const std::vector<HWND>& Seen() const { return seen_; }

 private:
  PlatformSeam& seam_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  std::vector<HWND> seen_;
};

// Input as a front end delivers it.
void SendKey(int virtualKey, bool shift = false, bool alt = false);
void TypeText(const std::string& text);  // one key per character
void Click(HWND hwnd, bool shift = false);  // the centre of the window
void CloseWindow(HWND topLevel);            // the system Close
// Moves the virtual clock on (it starts at 0 when unset).
void AdvanceClock(PlatformSeam& seam, DWORD milliseconds);

// Runs DialogBoxIndirect on template bytes copied into a global block.
int RunDialog(const std::vector<BYTE>& bytes, HWND owner, DLGPROC proc);

// A test with a clean window manager, a seam installed and the virtual clock at 0.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  PlatformSeam seam;
};
