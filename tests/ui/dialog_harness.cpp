// The scripted user and the in-process archive of the dialog tests.
#include "ui/dialog_harness.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "fileio/file_io.h"
#include "spine/fatal.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

// Wires the scripted user and the fakes into the seam, so that a dialog runs in process with no
// real input. The hooks capture this and read the members at call time, so a test may still add
// steps or replace answer, onWrite or winExecResult after SetUp.
void DialogTest::SetUp() {
  StubTest::SetUp();
  sfx.instance = nullptr;
  RegisterMeterClass(sfx.instance);
  seam->idle = [this](HWND active) {
    if (stepsRun >= steps.size()) return false;
    // The count moves on before the step runs: a step that opens another modal loop lets that loop
    // take the next step, not itself again.
    steps[stepsRun++](active);
    return true;
  };
  answer = [](const MessageBoxCall& call) {
    UINT type = call.style & MB_TYPEMASK;
    return type == MB_YESNO || type == MB_YESNOCANCEL ? IDYES : IDOK;
  };
  seam->answerMessageBox = [this](const MessageBoxCall& call) { return answer(call); };
  seam->winExec = [this](const char* commandLine, UINT) {
    winExecCalls.push_back(commandLine);
    winExecFolders.push_back(fs::current_path().string());
    return winExecResult;
  };
  seam->clock = 0;
  seam.AnswerDos([this](DosRegs& regs) {
    // AH 40h with CX = 0 sets the file's length in DOS instead of writing data, so it doesn't
    // count as a write.
    if ((regs.ax >> 8) == 0x40 && regs.cx > 0 && sfx.extracting && onWrite) onWrite();
    return false;
  });
  // Every test starts with the environment's TEMP pointing into its own folder.
  seam->environment = "TEMP=" + temp.file("tmp") + std::string(1, '\0');
  fs::create_directories(temp.file("tmp"));
}

void DialogTest::TearDown() {
  // The test may end in another current folder, perhaps inside temp, which is destroyed later with
  // the fixture.
  chdir(SFX_BUILD_DIR);
  StubTest::TearDown();
}

void DialogTest::RunMainDialog() {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1024);
  void* dialogTemplate = GlobalLock(block);
  std::memcpy(dialogTemplate, MessageText(MSG_MAIN_TEMPLATE), 344);
  int code = Catch(sfx.unwindPoint, [&] {
    DialogBoxIndirect(sfx.instance, block, nullptr, MainDlgProc);
  });
  EXPECT_EQ(code, 0);
  GlobalUnlock(block);
  GlobalFree(block);
}

void DialogTest::UseSelfPath() {
  WriteFile(temp.file("setup"), "");
  lstrcpyn(sfx.selfPath, temp.file("setup").c_str(), PATH_SIZE);
}

// With a.txt "alpha" and b/c.txt "gamma", total becomes 10. Names are put in single quotes for the
// shell, so they must not contain one. A failed ASSERT leaves only this method; the calling test
// goes on.
void DialogTest::UseZip(const std::map<std::string, std::string>& files,
                        const std::string& zipOptions) {
  uint32_t total = 0;
  std::string names;  // in the map's order, which becomes the archive's
  for (const auto& [name, contents] : files) {
    names += " '" + name + "'";
    fs::create_directories(fs::path(temp.file("src/" + name)).parent_path());
    WriteFile(temp.file("src/" + name), contents);
    total += static_cast<uint32_t>(contents.size());
  }
  std::string archive = temp.file("archive.zip");
  ASSERT_EQ(RunCommand(std::string("cd '") + temp.file("src") + "' && zip -q -D " + zipOptions + " '" +
                       archive + "'" + names),
            0);
  sfx.archiveFile = FileOpen(archive.c_str(), OPEN_READ);
  ASSERT_GT(sfx.archiveFile, 0);
  lstrcpyn(sfx.selfPath, archive.c_str(), PATH_SIZE);
  // The file is a bare zip with no program in front, so the archive starts at offset 0.
  SetHeaderField(&SfxHeader::archiveStart, 0);
  SetHeaderField(&SfxHeader::totalSize, total);
  lstrcpyn(sfx.targetFolder, target().c_str(), sizeof sfx.targetFolder);
  // Converted in place, since targetFolder holds the OEM form.
  AnsiToOem(sfx.targetFolder, sfx.targetFolder);
}

// An unknown id yields the view as constructed, not a failure.
WmWindowView DialogTest::View(HWND dialog, int id) {
  WmWindowView view;
  HWND item = GetDlgItem(dialog, id);
  if (item) WmDescribe(item, &view);
  return view;
}
