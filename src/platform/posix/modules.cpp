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
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <list>
#include <string>

#include "platform/kernel.h"
#include "platform/posix/own_program.h"
#include "platform/posix/posix_internal.h"
#include "platform/seam.h"

struct HINSTANCE__ {
  std::string file;  // the system path, resolved
  std::string name;  // the OEM name answered by GetModuleFileName
  void* library;     // dlopen handle, or null for a mapped file not loaded by us
};

namespace {

// Records live for the process: handles handed out stay valid.
std::list<HINSTANCE__>& Modules() {
  static std::list<HINSTANCE__> modules;
  return modules;
}

HINSTANCE__* FindRecord(HINSTANCE module) {
  for (auto& record : Modules())
    if (&record == module) return &record;
  return nullptr;
}

HINSTANCE__* RecordFor(const std::string& file) {
  for (auto& record : Modules())
    if (record.file == file) return &record;
  Modules().push_back(HINSTANCE__{file, posix::OemPath(file), nullptr});
  return &Modules().back();
}

std::string Resolved(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return std::string();
  return buffer;
}

std::string OwnExecutable() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return posix::RememberedProgramFile();
  return std::string(buffer, static_cast<size_t>(n));
}

bool IsOwnFile(const std::string& file) {
  struct stat info {};
  return stat(file.c_str(), &info) == 0 && posix::IsRememberedProgramFile(info);
}

bool IsMapped(const std::string& file) {
  bool mapped = false;
  bool listed = posix::ReadLines("/proc/self/maps", [&](const std::string& line) {
    size_t slash = line.find('/');
    mapped = slash != std::string::npos && line.compare(slash, std::string::npos, file) == 0;
    return !mapped;
  });
  return listed ? mapped : IsOwnFile(file);
}

}  // namespace

int GetModuleFileName(HINSTANCE module, char* buffer, int size) {
  if (!module) return posix::CopyOut(posix::OemPath(OwnExecutable()), buffer, size);
  if (HINSTANCE__* record = FindRecord(module)) return posix::CopyOut(record->name, buffer, size);
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->moduleHandle) return posix::CopyOut(seam->moduleFileName, buffer, size);
  return posix::CopyOut(std::string(), buffer, size);
}

HMODULE GetModuleHandle(const char* name) {
  PlatformSeam* seam = CurrentSeam();
  if (seam && seam->moduleHandle) return seam->moduleHandle(name);
  if (!name || !*name) return nullptr;
  std::string file = Resolved(posix::SystemPath(name));
  if (file.empty() || !IsMapped(file)) return nullptr;
  HINSTANCE__* record = RecordFor(file);
  record->name = name;
  for (char& c : record->name)
    if (c == '/') c = '\\';
  return record;
}

// DLL names of the classic system ("CTL3DV2.DLL") are simply not found here. A result
// below 32 is the failure code: 2, file not found.
HINSTANCE LoadLibrary(const char* name) {
  auto failure = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(2));
  if (!name || !*name) return failure;
  std::string path = posix::SystemPath(name);
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return failure;
  Modules().push_back(HINSTANCE__{path, posix::OemPath(path), library});
  return &Modules().back();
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
