// Modules and programs on Windows: the program's own name, loaded modules, libraries
// loaded at run time, and WinExec.
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/seam.h"
#include "platform/win32/dos_internal.h"
#include "platform/win32/copy_text.h"
#include "platform/win32/program_search.h"
#include "platform/win32/program_wait.h"
#include "platform/win32/win_api.h"

namespace {

// WinExec's answers: above 31 the program started; below, the reason it did not.
constexpr UINT EXEC_STARTED = 33;
constexpr UINT EXEC_NOT_FOUND = 2;

UINT ExecCodeFor(uint32_t error) {
  switch (error) {
    case 2: return 2;    // file not found
    case 3: return 3;    // path not found
    case 5: return 5;    // access denied
    case 8: return 0;    // out of memory
    case 193: return 11; // not a program
    default: return EXEC_NOT_FOUND;
  }
}

w32::Handle startedProgram = nullptr;

// The module that answers for a name that lands on a file or folder the pass made under
// another name (made_names.cpp): such a name is in use by the pass. It is no loaded
// module: nothing is looked up in it, and its file name is the name it was asked for.
struct PassModule {
  std::string name;
} passModule;

HMODULE PassModuleHandle() { return reinterpret_cast<HMODULE>(&passModule); }

}  // namespace

int GetModuleFileName(HINSTANCE module, char* buffer, int size) {
  if (module == PassModuleHandle()) return w32::CopyText(passModule.name, buffer, size);
  if (module) {
    PlatformSeam* seam = CurrentSeam();
    if (seam && seam->moduleHandle) return w32::CopyText(seam->moduleFileName, buffer, size);
  }
  return w32::CopyText(w32::Utf8(w32::ModulePath(module)), buffer, size);
}

// The program's own file is a loaded module, so the stub finds its own name "in use".
HMODULE GetModuleHandle(const char* name) {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->moduleHandle) return seam->moduleHandle(name);
  if (!name || !*name) return nullptr;
  if (auto module = static_cast<HMODULE>(w32::ModuleByPath(w32::Wide(name)))) return module;
  if (!dos::LandsOnOtherName(dos::SystemPath(name), true)) return nullptr;
  passModule.name = name;
  return PassModuleHandle();
}

// A result below 32 is the failure code: 2, file not found.
HINSTANCE LoadLibrary(const char* name) {
  auto failure = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(2));
  if (!name || !*name) return failure;
  w32::Handle library = w32::LoadModule(w32::Wide(name));
  return library ? static_cast<HINSTANCE>(library) : failure;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (reinterpret_cast<uintptr_t>(module) < 32 || module == PassModuleHandle() || !name) return nullptr;
  return reinterpret_cast<FARPROC>(w32::ProcAddress(module, name));
}

// The command runs in the current folder (the target folder) and the stub does not wait
// for it here; the program waits once its windows are gone (WaitForStartedProgram). Its
// program is found by our rules (program_search.h) and started by its full path, so that
// the system's own search, which looks in the folder this program came from and in the
// current folder first, never comes into play.
UINT WinExec(const char* commandLine, UINT show) {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->winExec) return seam->winExec(commandLine, show);
  if (!commandLine || !*commandLine) return EXEC_NOT_FOUND;
  std::wstring rest;
  std::wstring file = w32::FindProgram(w32::CommandProgram(w32::Wide(commandLine), rest));
  if (file.empty()) return EXEC_NOT_FOUND;
  std::wstring program, line;
  w32::ProcessCommand(file, rest, program, line);
  uint32_t error = 0;
  w32::Handle process = w32::StartProcess(program, line, static_cast<int>(show), error);
  if (!process) return ExecCodeFor(error);
  if (startedProgram) w32::CloseFile(startedProgram);  // only the last one is waited for
  startedProgram = process;
  return EXEC_STARTED;
}

bool WaitForStartedProgram(uint32_t& exitCode) {
  if (!startedProgram) return false;
  exitCode = w32::WaitForProcess(startedProgram);
  startedProgram = nullptr;
  return true;
}
