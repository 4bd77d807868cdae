// CopyZipArchive: the central directory is the truth; each entry's data is found by its local
// header and copied unchanged, so encrypted entries keep their encryption header and keys.
//
// An archive may sit behind other bytes (a stub of its own, say), so every stored offset is
// corrected by the distance between where the central directory really starts and where
// the end record says it does.
#include "zip_input.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "byte_order.h"
#include "mksfx_error.h"

namespace {

constexpr uint32_t LOCAL_SIGNATURE = 0x04034B50;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014B50;
constexpr uint32_t END_SIGNATURE = 0x06054B50;
constexpr uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064B50;
constexpr uint16_t ZIP64_EXTRA = 0x0001;
constexpr uint16_t METHOD_STORED = 0;
constexpr uint16_t METHOD_DEFLATED = 8;
constexpr uint16_t METHOD_AES = 99;
constexpr size_t END_SIZE = 22;
constexpr size_t CENTRAL_SIZE = 46;
constexpr size_t LOCAL_SIZE = 30;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

class Input {
 public:
  explicit Input(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "rb")) {
    if (!file_) Refuse(path + ": cannot open");
    if (std::fseek(file_.get(), 0, SEEK_END) != 0) Refuse(path + ": cannot read");
    long size = std::ftell(file_.get());
    if (size < 0) Refuse(path + ": cannot read");
    size_ = static_cast<uint64_t>(size);
  }
  uint64_t Size() const { return size_; }

  // Exactly count bytes at offset, or a refusal saying what was being read.
  std::string Read(uint64_t offset, size_t count, const std::string& what) {
    std::string bytes(count, '\0');
    if (offset > size_ || count > size_ - offset ||
        std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, count, file_.get()) != count)
      Refuse(what + ": the archive ends early (damaged or truncated)");
    return bytes;
  }

 private:
  std::string path_;
  File file_;
  uint64_t size_ = 0;
};

// The offset of the end record: the last signature whose comment fits in the file.
uint64_t FindEndRecord(Input& input, const std::string& path) {
  if (input.Size() < END_SIZE) Refuse(path + ": not a zip archive");
  uint64_t tailSize = std::min<uint64_t>(input.Size(), END_SIZE + 0xFFFF);
  uint64_t tailStart = input.Size() - tailSize;
  std::string tail = input.Read(tailStart, static_cast<size_t>(tailSize), path);
  for (size_t at = tail.size() - END_SIZE + 1; at-- > 0;) {
    if (Get32(tail.data() + at) != END_SIGNATURE) continue;
    if (at + END_SIZE + Get16(tail.data() + at + 20) <= tail.size()) return tailStart + at;
  }
  Refuse(path + ": not a zip archive");
}

void CheckEntry(const ZipEntry& entry, uint32_t rawOffset) {
  const std::string& name = entry.name;
  if (entry.compressedSize == 0xFFFFFFFF || entry.uncompressedSize == 0xFFFFFFFF ||
      rawOffset == 0xFFFFFFFF)
    Refuse(name + ": zip64 entry, which the stub cannot read");
  if ((entry.flags & FLAG_STRONG_ENCRYPTION) || entry.method == METHOD_AES)
    Refuse(name + ": strong (AES) encryption, which the stub cannot read");
  if (entry.method != METHOD_STORED && entry.method != METHOD_DEFLATED)
    Refuse(name + ": compression method " + std::to_string(entry.method) +
           ", the stub reads only stored and deflated entries");
  if (name.size() > MAX_NAME_LENGTH)
    Refuse(name.substr(0, 60) + "...: name longer than 260 bytes, which the stub cannot read");
  if ((entry.flags & FLAG_ENCRYPTED) && entry.compressedSize < 12)
    Refuse(name + ": encrypted entry without its encryption header (damaged archive)");
}

}  // namespace

std::string CopyZipArchive(const std::string& path, ArchiveWriter& writer) {
  Input input(path);
  uint64_t endOffset = FindEndRecord(input, path);
  std::string end = input.Read(endOffset, END_SIZE, path);
  uint16_t disk = Get16(&end[4]), directoryDisk = Get16(&end[6]);
  uint16_t diskEntries = Get16(&end[8]), totalEntries = Get16(&end[10]);
  uint32_t directorySize = Get32(&end[12]), directoryOffset = Get32(&end[16]);
  std::string comment = input.Read(endOffset + END_SIZE, Get16(&end[20]), path);

  bool zip64Locator = endOffset >= 20 && Get32(input.Read(endOffset - 20, 4, path).data()) ==
                                             ZIP64_LOCATOR_SIGNATURE;
  if (zip64Locator || totalEntries == 0xFFFF || directorySize == 0xFFFFFFFF ||
      directoryOffset == 0xFFFFFFFF)
    Refuse(path + ": zip64 archive, which the stub cannot read");
  if (disk != 0 || directoryDisk != 0 || diskEntries != totalEntries)
    Refuse(path + ": archive spans several disks, which the stub cannot read");

  // Where the directory really lies, and how far every stored offset is off.
  if (directorySize > endOffset) Refuse(path + ": not a zip archive (damaged directory)");
  uint64_t directoryStart = endOffset - directorySize;
  if (directoryStart < directoryOffset) Refuse(path + ": not a zip archive (damaged directory)");
  uint64_t shift = directoryStart - directoryOffset;
  std::string directory = input.Read(directoryStart, directorySize, path);

  std::vector<std::pair<ZipEntry, uint64_t>> entries;  // with the local header's offset
  size_t at = 0;
  for (uint16_t i = 0; i < totalEntries; ++i) {
    if (at + CENTRAL_SIZE > directory.size() || Get32(&directory[at]) != CENTRAL_SIGNATURE)
      Refuse(path + ": not a zip archive (damaged directory)");
    const char* record = &directory[at];
    ZipEntry entry;
    entry.versionMadeBy = Get16(record + 4);
    entry.versionNeeded = Get16(record + 6);
    entry.flags = Get16(record + 8);
    entry.method = Get16(record + 10);
    entry.modTime = Get16(record + 12);
    entry.modDate = Get16(record + 14);
    entry.crc = Get32(record + 16);
    entry.compressedSize = Get32(record + 20);
    entry.uncompressedSize = Get32(record + 24);
    size_t nameLength = Get16(record + 28), extraLength = Get16(record + 30),
           commentLength = Get16(record + 32);
    entry.internalAttributes = Get16(record + 36);
    entry.externalAttributes = Get32(record + 38);
    uint32_t localOffset = Get32(record + 42);
    if (at + CENTRAL_SIZE + nameLength + extraLength + commentLength > directory.size())
      Refuse(path + ": not a zip archive (damaged directory)");
    entry.name = directory.substr(at + CENTRAL_SIZE, nameLength);
    entry.centralExtra =
        WithoutExtraBlock(directory.substr(at + CENTRAL_SIZE + nameLength, extraLength), ZIP64_EXTRA);
    entry.comment = directory.substr(at + CENTRAL_SIZE + nameLength + extraLength, commentLength);
    at += CENTRAL_SIZE + nameLength + extraLength + commentLength;
    CheckEntry(entry, localOffset);
    entries.emplace_back(entry, localOffset + shift);
  }

  for (auto& [entry, localOffset] : entries) {
    std::string local = input.Read(localOffset, LOCAL_SIZE, entry.name);
    if (Get32(local.data()) != LOCAL_SIGNATURE)
      Refuse(entry.name + ": local header missing (damaged archive)");
    size_t nameLength = Get16(&local[26]), extraLength = Get16(&local[28]);
    entry.localExtra = WithoutExtraBlock(
        input.Read(localOffset + LOCAL_SIZE + nameLength, extraLength, entry.name), ZIP64_EXTRA);
    uint64_t dataOffset = localOffset + LOCAL_SIZE + nameLength + extraLength;

    writer.BeginEntry(entry);
    constexpr size_t PIECE = 1 << 16;
    for (uint64_t done = 0; done < entry.compressedSize;) {
      size_t count = static_cast<size_t>(std::min<uint64_t>(PIECE, entry.compressedSize - done));
      std::string piece = input.Read(dataOffset + done, count, entry.name);
      writer.WriteData(piece.data(), piece.size());
      done += count;
    }
    writer.EndEntry(entry);
  }
  return comment;
}
