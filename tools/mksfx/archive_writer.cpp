// ArchiveWriter: local headers, data descriptors, the central directory and the end record.
#include "archive_writer.h"

#include "byte_order.h"
#include "mksfx_error.h"

namespace {

constexpr uint64_t LIMIT_32 = 0xFFFFFFFF;

// The flags as written: only an encrypted entry keeps its data descriptor.
uint16_t WrittenFlags(const ZipEntry& entry) {
  uint16_t flags = entry.flags;
  // EndEntry writes a descriptor only where this bit is left, so the flag must go from plain
  // entries, or a reader would look for a record that is not there: 0x0808 becomes 0x0800.
  if (!(flags & FLAG_ENCRYPTED)) flags &= ~FLAG_DESCRIPTOR;
  return flags;
}

// The fields that the local and the central header share, in their common order: flags,
// method, time, date, CRC and both sizes.
void AppendEntryFields(std::string& header, const ZipEntry& entry) {
  Append16(header, WrittenFlags(entry));
  Append16(header, entry.method);
  Append16(header, entry.modTime);
  Append16(header, entry.modDate);
  Append32(header, entry.crc);
  Append32(header, entry.compressedSize);
  Append32(header, entry.uncompressedSize);
}

void CheckOffset(uint64_t offset) {
  // 0xFFFFFFFF is itself the zip64 marker in an offset field, so the highest offset accepted is
  // 0xFFFFFFFE.
  if (offset >= LIMIT_32) Refuse("the archive would need zip64 (over 4 GB), which the stub cannot read");
}

}  // namespace

std::string WithoutExtraBlock(const std::string& extra, uint16_t id) {
  std::string kept;
  size_t at = 0;
  // A block is a 2-byte id, a 2-byte size and that many bytes, so one of size 8 moves at on by 12.
  // A rest of fewer than 4 bytes holds no block and is dropped.
  while (at + 4 <= extra.size()) {
    uint16_t blockId = Get16(extra.data() + at);
    size_t size = Get16(extra.data() + at + 2);
    if (at + 4 + size > extra.size()) break;  // a damaged tail is dropped
    if (blockId != id) kept.append(extra, at, 4 + size);
    at += 4 + size;
  }
  return kept;
}

std::string ArchiveWriter::LocalHeader(const ZipEntry& entry) const {
  std::string header;
  Append32(header, LOCAL_HEADER_SIGNATURE);
  Append16(header, entry.versionNeeded);
  AppendEntryFields(header, entry);
  Append16(header, static_cast<uint16_t>(entry.name.size()));
  Append16(header, static_cast<uint16_t>(entry.localExtra.size()));
  header += entry.name;
  header += entry.localExtra;
  return header;
}

void ArchiveWriter::BeginEntry(ZipEntry& entry) {
  if (NameTooLong(entry.name))
    Refuse(entry.name + ": name longer than 260 characters, which the stub cannot read");
  if (entry.localExtra.size() > 0xFFFF || entry.centralExtra.size() > 0xFFFF ||
      entry.comment.size() > 0xFFFF)
    Refuse(entry.name + ": extra field or comment too long");
  CheckOffset(out_.Position());
  entry.localHeaderOffset = out_.Position();
  out_.Write(LocalHeader(entry));
  entries_.push_back(entry);
}

void ArchiveWriter::WriteData(const void* data, size_t count) { out_.Write(data, count); }

void ArchiveWriter::EndEntry(const ZipEntry& entry) {
  ZipEntry& begun = entries_.back();
  // A difference in the CRC or a size is what makes the caller's entry replace the kept copy; a
  // change to other fields alone is not taken over.
  if (begun.crc != entry.crc || begun.compressedSize != entry.compressedSize ||
      begun.uncompressedSize != entry.uncompressedSize) {
    uint64_t offset = begun.localHeaderOffset;
    begun = entry;
    begun.localHeaderOffset = offset;
    // The fixed part of a local header is 30 bytes. The name and extra field behind it stay as
    // first written, so neither may change between BeginEntry and EndEntry.
    out_.WriteAt(offset, LocalHeader(begun).data(), 30);
  }
  if (WrittenFlags(begun) & FLAG_DESCRIPTOR) {
    std::string descriptor;
    Append32(descriptor, DESCRIPTOR_SIGNATURE);
    Append32(descriptor, begun.crc);
    Append32(descriptor, begun.compressedSize);
    Append32(descriptor, begun.uncompressedSize);
    out_.Write(descriptor);
  }
  totalSize_ += begun.uncompressedSize;
  // The sum is kept in 64 bits, so it passes the limit instead of wrapping; exactly 0xFFFFFFFF is
  // still accepted.
  if (totalSize_ > LIMIT_32) Refuse("the entries add up to more than 4 GB, which the stub cannot count");
  if (begun.flags & FLAG_ENCRYPTED) anyEncrypted_ = true;
}

uint64_t ArchiveWriter::Finish(const std::string& comment) {
  if (entries_.size() > 0xFFFF) Refuse("more than 65535 entries would need zip64, which the stub cannot read");
  uint64_t directoryStart = out_.Position();
  CheckOffset(directoryStart);
  std::string header;  // the whole directory, written at once
  for (const ZipEntry& entry : entries_) {
    Append32(header, CENTRAL_HEADER_SIGNATURE);
    Append16(header, entry.versionMadeBy);
    Append16(header, entry.versionNeeded);
    AppendEntryFields(header, entry);
    Append16(header, static_cast<uint16_t>(entry.name.size()));
    Append16(header, static_cast<uint16_t>(entry.centralExtra.size()));
    Append16(header, static_cast<uint16_t>(entry.comment.size()));
    Append16(header, 0);  // disk number start
    Append16(header, entry.internalAttributes);
    Append32(header, entry.externalAttributes);
    Append32(header, static_cast<uint32_t>(entry.localHeaderOffset));
    header += entry.name;
    header += entry.centralExtra;
    header += entry.comment;
  }
  out_.Write(header);
  uint64_t endRecord = out_.Position();
  CheckOffset(endRecord);
  std::string end;
  Append32(end, END_RECORD_SIGNATURE);
  Append16(end, 0);  // this disk
  Append16(end, 0);  // the disk with the central directory
  Append16(end, static_cast<uint16_t>(entries_.size()));
  Append16(end, static_cast<uint16_t>(entries_.size()));
  Append32(end, static_cast<uint32_t>(endRecord - directoryStart));
  Append32(end, static_cast<uint32_t>(directoryStart));
  Append16(end, static_cast<uint16_t>(comment.size()));
  end += comment;
  out_.Write(end);
  return endRecord;
}
