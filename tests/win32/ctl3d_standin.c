/* A stand-in for the 3D-controls library, built by the tests: each export the stub calls
   appends its name to the file named by CTL3D_LOG, so that the test sees which were
   called and in which order. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static void Note(const char* name) {
  const char* path = getenv("CTL3D_LOG");
  FILE* f = path ? fopen(path, "a") : NULL;
  if (!f) return;
  fprintf(f, "%s\n", name);
  fclose(f);
}

__declspec(dllexport) BOOL Ctl3dRegister(HINSTANCE instance) { (void)instance; Note("Ctl3dRegister"); return TRUE; }
__declspec(dllexport) BOOL Ctl3dAutoSubclass(HINSTANCE instance) { (void)instance; Note("Ctl3dAutoSubclass"); return TRUE; }
__declspec(dllexport) BOOL Ctl3dUnregister(HINSTANCE instance) { (void)instance; Note("Ctl3dUnregister"); return TRUE; }
