// ArchiveWriter: local headers, data descriptors, the central directory and the end record.
#include "pack/archive_writer.h"

#include "pack/byte_order.h"
#include "host/mksfx_error.h"

namespace {

constexpr uint64_t LIMIT_32 = ZIP64_MARK;

// A 32-bit field: the value, or the mark when it does not fit.
uint32_t Field32(uint64_t value) { return value >= LIMIT_32 ? ZIP64_MARK : static_cast<uint32_t>(value); }

void AppendExtraBlock(std::string& extra, uint16_t id, const std::string& data) {
  Append16(extra, id);
  Append16(extra, static_cast<uint16_t>(data.size()));
  extra += data;
}

// The flags as written: only an encrypted entry keeps its data descriptor.
uint16_t WrittenFlags(const ZipEntry& entry) {
  uint16_t flags = entry.flags;
  if (!(flags & FLAG_ENCRYPTED)) flags &= ~FLAG_DESCRIPTOR;
  return flags;
}

// The fields that the local and the central header share, in their common order: flags,
// method, time, date, CRC and both sizes (or their marks).
void AppendEntryFields(std::string& header, const ZipEntry& entry, uint32_t compressed,
                       uint32_t uncompressed) {
  Append16(header, WrittenFlags(entry));
  Append16(header, entry.method);
  Append16(header, entry.modTime);
  Append16(header, entry.modDate);
  Append32(header, entry.crc);
  Append32(header, compressed);
  Append32(header, uncompressed);
}

uint16_t VersionNeeded(const ZipEntry& entry, bool zip64) {
  return zip64 && entry.versionNeeded < ZIP64_VERSION_NEEDED ? ZIP64_VERSION_NEEDED : entry.versionNeeded;
}

}  // namespace

std::string WithoutExtraBlock(const std::string& extra, uint16_t id) {
  std::string kept;
  size_t at = 0;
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
  std::string extra;
  if (entry.zip64Local) {
    std::string sizes;
    Append64(sizes, entry.uncompressedSize);
    Append64(sizes, entry.compressedSize);
    AppendExtraBlock(extra, ZIP64_EXTRA, sizes);
  }
  extra += entry.localExtra;
  std::string header;
  Append32(header, LOCAL_HEADER_SIGNATURE);
  Append16(header, VersionNeeded(entry, entry.zip64Local));
  uint32_t compressed = entry.zip64Local ? ZIP64_MARK : static_cast<uint32_t>(entry.compressedSize);
  uint32_t uncompressed = entry.zip64Local ? ZIP64_MARK : static_cast<uint32_t>(entry.uncompressedSize);
  AppendEntryFields(header, entry, compressed, uncompressed);
  Append16(header, static_cast<uint16_t>(entry.name.size()));
  Append16(header, static_cast<uint16_t>(extra.size()));
  header += entry.name;
  header += extra;
  return header;
}

void ArchiveWriter::BeginEntry(ZipEntry& entry) {
  if (NameTooLong(entry.name))
    Refuse(entry.name + ": name longer than 260 characters, which the stub cannot read");
  if (entry.compressedSize >= LIMIT_32 || entry.uncompressedSize >= LIMIT_32) entry.zip64Local = true;
  // With room for the local zip64 block (20 bytes) where there is one.
  if (entry.localExtra.size() + (entry.zip64Local ? 20 : 0) > 0xFFFF ||
      entry.centralExtra.size() > 0xFFFF || entry.comment.size() > 0xFFFF)
    Refuse(entry.name + ": extra field or comment too long");
  entry.localHeaderOffset = out_.Position();
  out_.Write(LocalHeader(entry));
  entries_.push_back(entry);
}

void ArchiveWriter::WriteData(const void* data, size_t count) { out_.Write(data, count); }

void ArchiveWriter::EndEntry(const ZipEntry& entry) {
  ZipEntry& begun = entries_.back();
  if (begun.crc != entry.crc || begun.compressedSize != entry.compressedSize ||
      begun.uncompressedSize != entry.uncompressedSize) {
    // The header keeps its length: the zip64 block is there from the start or not at all.
    if (!begun.zip64Local && (entry.compressedSize >= LIMIT_32 || entry.uncompressedSize >= LIMIT_32))
      Refuse(entry.name + ": grew past 4 GB while it was being packed");
    uint64_t offset = begun.localHeaderOffset;
    bool zip64Local = begun.zip64Local;
    begun = entry;
    begun.localHeaderOffset = offset;
    begun.zip64Local = zip64Local;
    std::string header = LocalHeader(begun);
    out_.WriteAt(offset, header.data(), header.size());
  }
  if (WrittenFlags(begun) & FLAG_DESCRIPTOR) {
    std::string descriptor;
    Append32(descriptor, DESCRIPTOR_SIGNATURE);
    Append32(descriptor, begun.crc);
    if (begun.zip64Local) {
      Append64(descriptor, begun.compressedSize);
      Append64(descriptor, begun.uncompressedSize);
    } else {
      Append32(descriptor, static_cast<uint32_t>(begun.compressedSize));
      Append32(descriptor, static_cast<uint32_t>(begun.uncompressedSize));
    }
    out_.Write(descriptor);
  }
  totalSize_ += begun.uncompressedSize;
  if (begun.flags & FLAG_ENCRYPTED) anyEncrypted_ = true;
}

uint64_t ArchiveWriter::Finish(const std::string& comment) {
  uint64_t directoryStart = out_.Position();
  std::string header;  // the whole directory, written at once
  for (const ZipEntry& entry : entries_) {
    // The values that do not fit, in the order of the zip64 block.
    std::string wide;
    if (entry.uncompressedSize >= LIMIT_32) Append64(wide, entry.uncompressedSize);
    if (entry.compressedSize >= LIMIT_32) Append64(wide, entry.compressedSize);
    if (entry.localHeaderOffset >= LIMIT_32) Append64(wide, entry.localHeaderOffset);
    std::string extra;
    if (!wide.empty()) AppendExtraBlock(extra, ZIP64_EXTRA, wide);
    extra += entry.centralExtra;
    if (extra.size() > 0xFFFF) Refuse(entry.name + ": extra field too long");
    Append32(header, CENTRAL_HEADER_SIGNATURE);
    Append16(header, entry.versionMadeBy);
    Append16(header, VersionNeeded(entry, entry.zip64Local || !wide.empty()));
    AppendEntryFields(header, entry, Field32(entry.compressedSize), Field32(entry.uncompressedSize));
    Append16(header, static_cast<uint16_t>(entry.name.size()));
    Append16(header, static_cast<uint16_t>(extra.size()));
    Append16(header, static_cast<uint16_t>(entry.comment.size()));
    Append16(header, 0);  // disk number start
    Append16(header, entry.internalAttributes);
    Append32(header, entry.externalAttributes);
    Append32(header, Field32(entry.localHeaderOffset));
    header += entry.name;
    header += extra;
    header += entry.comment;
  }
  out_.Write(header);
  uint64_t directoryEnd = out_.Position();
  uint64_t directorySize = directoryEnd - directoryStart;
  uint64_t count = entries_.size();
  bool zip64 = count > 0xFFFF || directoryStart >= LIMIT_32 || directorySize >= LIMIT_32;
  if (zip64) {
    std::string record;
    Append32(record, ZIP64_END_SIGNATURE);
    Append64(record, sizeof(Zip64EndRecord) - offsetof(Zip64EndRecord, versionMadeBy));
    Append16(record, 0x0300 | ZIP64_VERSION_NEEDED);  // made on Unix
    Append16(record, ZIP64_VERSION_NEEDED);
    Append32(record, 0);  // this disk
    Append32(record, 0);  // the disk with the central directory
    Append64(record, count);
    Append64(record, count);
    Append64(record, directorySize);
    Append64(record, directoryStart);
    Append32(record, ZIP64_LOCATOR_SIGNATURE);
    Append32(record, 0);  // the disk with the zip64 end record
    Append64(record, directoryEnd);
    Append32(record, 1);  // disks in all
    out_.Write(record);
  }
  uint64_t endRecord = out_.Position();
  uint16_t count16 = count > 0xFFFF ? COUNT_MARK : static_cast<uint16_t>(count);
  std::string end;
  Append32(end, END_RECORD_SIGNATURE);
  Append16(end, 0);  // this disk
  Append16(end, 0);  // the disk with the central directory
  Append16(end, count16);
  Append16(end, count16);
  Append32(end, Field32(directorySize));
  Append32(end, Field32(directoryStart));
  Append16(end, static_cast<uint16_t>(comment.size()));
  end += comment;
  out_.Write(end);
  return endRecord;
}
