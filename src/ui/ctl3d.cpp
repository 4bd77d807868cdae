// SetupCtl3d: the optional 3D-controls library, loaded at run time, registered before the
// main dialog and unregistered after it. Where it is missing the dialogs keep their look.
#include "spine/sfx_state.h"
#include "ui/ui.h"

namespace {

using Ctl3dProc = BOOL (*)(HINSTANCE);

uint16_t ctl3dRegistered = 0;
FARPROC ctl3dUnregisterProc = nullptr;

bool Loaded(HINSTANCE module) { return reinterpret_cast<uintptr_t>(module) >= 32; }

// An export is found untyped; through void (*)() it takes the type it was declared with.
BOOL CallCtl3d(FARPROC proc, HINSTANCE instance) {
  return reinterpret_cast<Ctl3dProc>(reinterpret_cast<void (*)()>(proc))(instance);
}

}  // namespace

void SetupCtl3d(uint16_t enable, HINSTANCE instance) {
  if (sfx.skip3dControls) return;
  if (!enable) {
    if (ctl3dRegistered) CallCtl3d(ctl3dUnregisterProc, instance);
    return;
  }

  HINSTANCE library = LoadLibrary("CTL3DV2.DLL");
  if (!Loaded(library)) library = LoadLibrary("CTL3D.DLL");
  if (!Loaded(library)) return;

  FARPROC autoSubclass = GetProcAddress(library, "Ctl3dAutoSubclass");
  FARPROC registerProc = GetProcAddress(library, "Ctl3dRegister");
  ctl3dUnregisterProc = GetProcAddress(library, "Ctl3dUnregister");
  // An incomplete library stays loaded but is not used.
  if (!autoSubclass || !registerProc || !ctl3dUnregisterProc) return;

  ctl3dRegistered = 1;
  CallCtl3d(registerProc, instance);
  CallCtl3d(autoSubclass, instance);
}
