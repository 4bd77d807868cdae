// WinMain: the program's life in its fixed order, and FreeStub, the final release.
#include "fileio/file_io.h"
#include "fileio/names.h"
#include "startup/fatal.h"
#include "startup/sfx_state.h"
#include "startup/startup.h"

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

int WinMain(HINSTANCE instance, HINSTANCE, char* commandLine, int) {
  (void)commandLine;
  sfx.instance = instance;
  SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
  sfx.versionWord = static_cast<uint16_t>(GetVersion() & 0xFFFF);

  // Every report formats into this buffer; without it nothing could be said, so the
  // program ends at once rather than write through a null pointer.
  HGLOBAL messageHandle = GlobalAlloc(GMEM_ZEROINIT, MESSAGE_BUFFER_SIZE);
  sfx.messageBuffer = static_cast<char*>(GlobalLock(messageHandle));
  if (!sfx.messageBuffer) {
    if (messageHandle) GlobalFree(messageHandle);
    return 0;
  }

  GetModuleFileName(instance, sfx.selfPath, PATH_SIZE);
  GetLongPath(sfx.selfPath, sfx.selfPath);
  OemToAnsi(sfx.selfPath, sfx.selfPath);

  int code = Catch(sfx.unwindPoint, [&] {
    InitStub();
  });
  if (code != 0) return 0;

  FreeStub();
  HGLOBAL handle = GlobalHandle(sfx.messageBuffer);
  GlobalUnlock(handle);
  GlobalFree(handle);
  sfx.messageBuffer = nullptr;
  return 0;
}
