// ArchiveReader: seeks with 64-bit offsets, so that an input beyond 2 GB is read where it is.
#include "zip/archive_reader.h"

#include <sys/types.h>

#include <algorithm>

#include "host/mksfx_error.h"

// Opens the file and measures it once by seeking to its end. Read checks each request against that
// size before it seeks, and ReadUpTo cuts a request to what is left and then goes through Read.
ArchiveReader::ArchiveReader(const std::string& path)
    : path_(path), file_(std::fopen(path.c_str(), "rb")) {
  if (!file_) Refuse(path + ": cannot open");
  if (fseeko(file_.get(), 0, SEEK_END) != 0) Refuse(path + ": cannot read");
  off_t size = ftello(file_.get());
  if (size < 0) Refuse(path + ": cannot read");
  size_ = static_cast<uint64_t>(size);
}

std::string ArchiveReader::Read(uint64_t offset, size_t count, const std::string& what) {
  std::string bytes(count, '\0');
  // offset is tested first, so that size_ - offset cannot wrap.
  if (offset > size_ || count > size_ - offset ||
      fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0 ||
      std::fread(bytes.data(), 1, count, file_.get()) != count)
    Refuse(what + ": the archive ends early (damaged or truncated)");
  return bytes;
}

std::string ArchiveReader::ReadUpTo(uint64_t offset, size_t count, const std::string& what) {
  if (offset >= size_) return "";
  // In a file of 100 bytes, 22 bytes at 90 become 10.
  return Read(offset, static_cast<size_t>(std::min<uint64_t>(count, size_ - offset)), what);
}
