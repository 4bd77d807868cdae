// Modules: the program's own file, files mapped into the process, run-time libraries.
//
// A module handle points to a record of this file. A module is "in use" when its file is
// mapped into the process (the program itself, a loaded library), as /proc/self/maps
// tells; paths are compared after resolving links. Without /proc (a chroot, a container)
// the program's own file is the one found from its name at start (own_program.h); it is
// then the only file known to be in use, recognised by device and inode. GetModuleFileName
// answers a module found by GetModuleHandle with the name it was found under, in the OEM
// form, so that a caller comparing its own path with the answer sees the same text.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/kernel.h"
#include "platform/posix/own_program.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/text_lines.h"
#include "platform/seam.h"

struct HINSTANCE__ {
  HINSTANCE__* next;
  std::string file;  // the system path, resolved
  std::string name;  // the OEM name answered by GetModuleFileName
  void* library;     // dlopen handle, or null for a mapped file not loaded by us
};

namespace {

// Records live for the process: handles handed out stay valid.
HINSTANCE__* modules = nullptr;

HINSTANCE__* FindRecord(HINSTANCE module) {
  for (HINSTANCE__* record = modules; record; record = record->next)
    if (record == module) return record;
  return nullptr;
}

// A new record, at the end of the list.
HINSTANCE__* NewRecord(const char* file, void* library) {
  HINSTANCE__** end = &modules;
  while (*end) end = &(*end)->next;
  return *end = new HINSTANCE__{nullptr, file, std::string(), library};
}

// The record answers to name (as asked, in the OEM form) from now on.
HINSTANCE__* Named(HINSTANCE__* record, const char* name) {
  record->name = name;
  AnsiToOem(record->name.data(), record->name.data());
  return record;
}

// A DOS name in the system's form (as SystemPath), into path (PATH_MAX bytes). False when
// it is too long for any system call to take.
bool SystemName(const char* name, char* path) {
  if (posix::CopyOut(name, path, PATH_MAX) != static_cast<int>(strlen(name))) return false;
  OemToAnsi(path, path);
  return true;
}

// text in the OEM form, copied as CopyOut does.
int CopyOutOem(std::string_view text, char* buffer, int size) {
  int n = posix::CopyOut(text, buffer, size);
  AnsiToOemBuff(buffer, buffer, static_cast<UINT>(n));
  return n;
}

bool IsOwnFile(const char* file) {
  struct stat info {};
  return fstatat(AT_FDCWD, file, &info, 0) == 0 && posix::IsRememberedProgramFile(info);
}

bool IsMapped(const char* file) {
  posix::LineReader maps("/proc/self/maps");
  if (!maps.IsOpen()) return IsOwnFile(file);
  size_t length;
  while (char* line = maps.Next(&length)) {
    std::string_view text(line, length);
    size_t slash = text.find('/');
    if (slash != std::string_view::npos && text.substr(slash) == file) return true;
  }
  return false;
}

}  // namespace

int GetModuleFileName(HINSTANCE module, char* buffer, int size) {
  if (!module) {
    char own[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", own, sizeof own - 1);
    if (n <= 0) return CopyOutOem(posix::RememberedProgramFile(), buffer, size);
    return CopyOutOem(std::string_view(own, static_cast<size_t>(n)), buffer, size);
  }
  if (HINSTANCE__* record = FindRecord(module)) return posix::CopyOut(record->name, buffer, size);
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->moduleHandle) return posix::CopyOut(seam->moduleFileName, buffer, size);
  return posix::CopyOut(std::string_view(), buffer, size);
}

HMODULE GetModuleHandle(const char* name) {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->moduleHandle) return seam->moduleHandle(name);
  if (!name || !*name) return nullptr;
  char path[PATH_MAX], file[PATH_MAX];
  if (!SystemName(name, path) || !realpath(path, file) || !IsMapped(file)) return nullptr;
  HINSTANCE__* record = modules;
  while (record && record->file != file) record = record->next;
  return Named(record ? record : NewRecord(file, nullptr), name);
}

// DLL names of the classic system ("CTL3DV2.DLL") are simply not found here. A result
// below 32 is the failure code: 2, file not found.
HINSTANCE LoadLibrary(const char* name) {
  auto failure = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(2));
  if (!name || !*name) return failure;
  char path[PATH_MAX];
  void* library = SystemName(name, path) ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!library) return failure;
  return Named(NewRecord(path, library), name);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  HINSTANCE__* record = FindRecord(module);
  if (!record || !name) return nullptr;
  if (!record->library) {
    // A mapped file found by GetModuleHandle: reach it only if it is a loaded library.
    record->library = dlopen(record->file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!record->library) return nullptr;
  }
  return reinterpret_cast<FARPROC>(dlsym(record->library, name));
}
