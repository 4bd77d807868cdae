// OutputFile on Windows: every write goes to a temporary file, so a failed run leaves no
// half-written result.
//
// Ctrl+C, Ctrl+Break or closing the console must not leave the temporary file either: the
// console handler (run on a thread of its own) deletes it while the process ends. The file is
// opened with delete sharing, so the deletion takes effect when the process's handle closes.
// A lock keeps the handler from deleting while the file is being created or renamed.
#include "host/output_file.h"

#include <windows.h>

#include <filesystem>
#include <mutex>
#include <random>

#include "host/mksfx_error.h"

namespace {

std::mutex temporaryLock;
std::wstring pendingTemporary;  // guarded by temporaryLock; empty when there is none

HANDLE Handle(intptr_t file) { return reinterpret_cast<HANDLE>(file); }

std::string SystemMessage(DWORD error) {
  char* text = nullptr;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length ? std::string(text, length) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

[[noreturn]] void WriteFailed(const std::string& path) {
  Refuse(path + ": cannot write: " + SystemMessage(GetLastError()));
}

BOOL WINAPI RemoveTemporaryAndEnd(DWORD) {
  std::lock_guard<std::mutex> lock(temporaryLock);
  if (!pendingTemporary.empty()) DeleteFileW(pendingTemporary.c_str());
  return FALSE;  // the next handler, in the end the default one, ends the process
}

void InstallHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetConsoleCtrlHandler(RemoveTemporaryAndEnd, TRUE);
}

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target) {
  RefuseFolderTarget(target);
  InstallHandler();
  std::random_device random;
  std::lock_guard<std::mutex> lock(temporaryLock);
  for (int attempt = 0; attempt < 100 && fd_ == -1; ++attempt) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%06x", random() & 0xFFFFFF);
    temporary_ = target + suffix;
    std::wstring wide = PathFromText(temporary_).wstring();
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      fd_ = reinterpret_cast<intptr_t>(file);
      pendingTemporary = wide;
    } else if (GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  if (fd_ == -1) Refuse(target + ": cannot create: " + SystemMessage(GetLastError()));
}

OutputFile::~OutputFile() {
  if (fd_ == -1) return;
  std::lock_guard<std::mutex> lock(temporaryLock);
  CloseHandle(Handle(fd_));
  DeleteFileW(pendingTemporary.c_str());
  pendingTemporary.clear();
}

void OutputFile::WriteThrough(uint64_t offset, const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    DWORD wanted = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    if (!WriteFile(Handle(fd_), bytes, wanted, &written, &at) || written == 0) WriteFailed(target_);
    bytes += written;
    offset += written;
    count -= written;
  }
}

FileIdentity OutputFile::TemporaryIdentity() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Handle(fd_), &info)) Refuse(target_ + ": cannot read back");
  return {info.dwVolumeSerialNumber, uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
}

void OutputFile::Commit() {
  Flush();
  if (!FlushFileBuffers(Handle(fd_))) WriteFailed(target_);
  std::lock_guard<std::mutex> lock(temporaryLock);
  CloseHandle(Handle(fd_));
  fd_ = -1;
  std::wstring target = PathFromText(target_).wstring();
  if (MoveFileExW(pendingTemporary.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    pendingTemporary.clear();
    return;
  }
  DWORD error = GetLastError();
  DeleteFileW(pendingTemporary.c_str());
  pendingTemporary.clear();
  Refuse(target_ + ": cannot replace: " + SystemMessage(error));
}
