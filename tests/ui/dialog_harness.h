// Runs the stub's dialogs in process on the window manager, with the user scripted: each
// time a modal loop waits, the next step runs; when the steps are used up the user leaves
// (the loop acts as if the system Close was chosen).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/wm/driver.h"
#include "support/temp_dir.h"
#include "ui/ui_fixture.h"

class DialogTest : public StubTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the main dialog from the stub's own template until it ends.
  void RunMainDialog();
  // The steps of the user, one per wait of a modal loop; each gets the active window.
  std::vector<std::function<void(HWND active)>> steps;
  size_t stepsRun = 0;

  // Zips files (name -> contents, in name order) with Info-ZIP and makes the archive the program's own
  // file, with the header's total size set to the sum of the contents.
  void UseZip(const std::map<std::string, std::string>& files, const std::string& zipOptions = "");
  // Makes the program's own file name "setup" in the temporary folder (an empty file).
  void UseSelfPath();
  // The folder field is set to the target folder, in the user's form.
  std::string target() const { return temp.file("out"); }

  static WmWindowView View(HWND dialog, int id);
  static std::string ItemText(HWND dialog, int id) { return View(dialog, id).text; }
  // Called for every write during a pass (DOS 40h with a count), before it is done.
  std::function<void()> onWrite;

  TempDir temp;
  // Answers the message boxes unseen; by default the first button.
  std::function<int(const MessageBoxCall&)> answer;
  std::vector<std::string> winExecCalls;  // command lines handed to WinExec
  std::vector<std::string> winExecFolders;  // the current folder at each
  UINT winExecResult = 33;
};
