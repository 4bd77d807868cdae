// WinMain: the program's life in its fixed order, and FreeStub, the final release.
#include <cstring>

#include "fileio/file_io.h"
#include "fileio/names.h"
#include "spine/exit_status.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"
#include "ui/ui.h"

void FreeStub() {
  if (sfx.decodeWindow) sfx.decodeWindow = static_cast<uint8_t*>(LocalFree(sfx.decodeWindow));
  if (sfx.inputBuffer) sfx.inputBuffer = static_cast<uint8_t*>(LocalFree(sfx.inputBuffer));
  if (sfx.outputBuffer) sfx.outputBuffer = static_cast<uint8_t*>(LocalFree(sfx.outputBuffer));
  if (sfx.archiveFile) {
    FileClose(sfx.archiveFile);
    sfx.archiveFile = 0;
  }
  if (sfx.outputFile) {
    FileClose(sfx.outputFile);
    sfx.outputFile = 0;
  }
}

namespace {

constexpr WORD WINDOWS_95_VERSION = 0x5F03;  // how Windows 95 presents itself
constexpr DWORD TEMPLATE_BLOCK_SIZE = 1024;

// Steps after the checks: the 3D look, the start-up options and the main dialog, or what
// the setup file's own switches ask for in its place (its status in requestStatus).
// Returns false when the user declined to go on at the long-name question.
bool RunDialogs(char* commandLine, int& requestStatus) {
  if (sfx.versionWord == WINDOWS_95_VERSION) sfx.skip3dControls = 1;
  SetupCtl3d((StubHeader().flagsA & FLAG_A_3D_CONTROLS) ? 1 : 0, sfx.instance);
  if (!ApplyStartupOptions(commandLine)) return false;
  if (sfx.setupRequest != SETUP_PASS) {
    requestStatus = RunSetupRequest();
    ReleasePassword();
    SetupCtl3d(0, sfx.instance);
    return true;
  }

  // Without the block for the template the dialog is skipped silently.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TEMPLATE_BLOCK_SIZE);
  void* dialogTemplate = GlobalLock(block);
  if (block && dialogTemplate) {
    std::memcpy(dialogTemplate, MessageText(MSG_MAIN_TEMPLATE), MAIN_TEMPLATE_SIZE);
    DialogBoxIndirect(sfx.instance, block, nullptr, MainDlgProc);
    GlobalUnlock(block);
    GlobalFree(block);
  } else if (block) {
    GlobalFree(block);
  }
  ReleasePassword();
  SetupCtl3d(0, sfx.instance);
  return true;
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, char* commandLine, int) {
  sfx.instance = instance;
  SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
  sfx.versionWord = static_cast<uint16_t>(GetVersion() & 0xFFFF);

  // Every report formats into this buffer; without it nothing could be said, so the
  // program ends at once rather than write through a null pointer.
  HGLOBAL messageHandle = GlobalAlloc(GMEM_ZEROINIT, MESSAGE_BUFFER_SIZE);
  sfx.messageBuffer = static_cast<char*>(GlobalLock(messageHandle));
  if (!sfx.messageBuffer) {
    if (messageHandle) GlobalFree(messageHandle);
    return EXIT_FAILED;
  }

  GetModuleFileName(instance, sfx.selfPath, PATH_SIZE);
  GetLongPath(sfx.selfPath, sfx.selfPath);
  OemToAnsi(sfx.selfPath, sfx.selfPath);

  bool goOn = true;
  int requestStatus = -1;
  int code = Catch(sfx.unwindPoint, [&] {
    InitStub();
    goOn = RunDialogs(commandLine, requestStatus);
  });
  // An unwind here, or a No to the long-name question, ends the program at once: a check
  // failed, or no pass ran.
  if (code != 0 || !goOn) {
    ReleasePassword();
    return EXIT_FAILED;
  }

  FreeStub();
  HGLOBAL handle = GlobalHandle(sfx.messageBuffer);
  GlobalUnlock(handle);
  GlobalFree(handle);
  sfx.messageBuffer = nullptr;
  return requestStatus >= 0 ? requestStatus : ExitStatus();
}
