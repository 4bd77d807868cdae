// The raw calls under the file buffers (platform/common/file_buffers.h) on Windows, on the
// system handle that a DOS handle names: the system's error codes become the refusal the
// buffers answer with. The start of a handle's buffering takes the file's identity (its
// volume and file number) from the system.
#include "platform/common/file_buffers.h"
#include "platform/win32/dos_internal.h"
#include "platform/win32/win_api.h"

namespace file_buffers::raw {

namespace {

constexpr uint32_t ERROR_HANDLE_DISK_FULL = 39, ERROR_DISK_FULL = 112;

w32::Handle SystemHandle(int handle) { return dos::HandleFor(static_cast<WORD>(handle)); }

}  // namespace

int64_t Read(int handle, unsigned char* out, size_t count) {
  uint32_t error = 0;
  return w32::ReadFile(SystemHandle(handle), out, static_cast<uint32_t>(count), error);
}

// A full disk may come after a short count.
size_t Write(int handle, const unsigned char* data, size_t count, Refusal& refusal) {
  uint32_t error = 0;
  int64_t n = w32::WriteFile(SystemHandle(handle), data, static_cast<uint32_t>(count), error);
  if (n < 0 || error)
    refusal = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? Refusal::DiskFull : Refusal::Other;
  return n < 0 ? 0 : static_cast<size_t>(n);
}

int64_t Seek(int handle, int64_t offset, int whence) { return w32::Seek(SystemHandle(handle), offset, whence); }

bool Identify(int handle, FileKey& key) {
  w32::FileId id{};
  if (!w32::IdentityOf(SystemHandle(handle), id)) return false;
  key = {id.volume, id.index};
  return true;
}

bool Close(int handle) {
  w32::Handle file = SystemHandle(handle);
  dos::RemoveHandle(static_cast<WORD>(handle));
  return w32::CloseFile(file);
}

}  // namespace file_buffers::raw

namespace dos {

void StartReadAhead(WORD handle) {
  if (file_buffers::FileKey key; file_buffers::raw::Identify(handle, key)) file_buffers::StartReadAhead(handle, key);
}

void NoteWriter(WORD handle, const w32::FileId* id) {
  file_buffers::FileKey key{};
  if (id) key = {id->volume, id->index};
  file_buffers::NoteWriter(handle, id ? &key : nullptr);
}

}  // namespace dos
