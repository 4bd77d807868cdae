// CopyZipArchive: the central directory is the truth; each entry's data is found by its local
// header and copied unchanged, so encrypted entries keep their encryption header and keys.
//
// Before a byte is written the archive is checked whole: what the stub cannot read and what
// does not add up (see zip_consistency.h) are refused, naming the entry, and every entry is
// decoded to its CRC and size, so that what ships is what unzips.
#include "zip_input.h"

#include <algorithm>

#include "archive_reader.h"
#include "host_system.h"
#include "mksfx_error.h"
#include "parallel_compress.h"
#include "piece_deflater.h"
#include "progress.h"
#include "zip_consistency.h"
#include "zip_directory.h"

namespace {

constexpr size_t PIECE = 1 << 16;

void CheckEntry(const ZipEntry& entry) {
  const std::string& name = entry.name;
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

// Decodes every entry whole on the compressor's workers; refuses the first damaged one.
void DecodeEntries(const GivenArchive& archive, const std::optional<std::string>& password) {
  std::vector<CompressSource> sources;
  uint64_t total = 0;
  for (const ListedEntry& listed : archive.entries) {
    const ZipEntry& entry = listed.entry;
    bool encrypted = (entry.flags & FLAG_ENCRYPTED) != 0;
    if (encrypted && !password) continue;
    EntryCheck check;
    check.name = entry.name;
    check.dataAt = listed.dataAt;
    check.compressedSize = entry.compressedSize;
    check.uncompressedSize = entry.uncompressedSize;
    check.crc = entry.crc;
    check.method = entry.method;
    check.encrypted = encrypted;
    // With a data descriptor the check byte is the high byte of the time, as zip writes it
    // when it cannot know the CRC ahead.
    check.checkByte = static_cast<uint8_t>(listed.storedFlags & FLAG_DESCRIPTOR ? entry.modTime >> 8
                                                                                 : entry.crc >> 24);
    check.password = password ? &*password : nullptr;
    CompressSource source;
    source.path = PathFromText(archive.input.Path());
    source.entry = std::move(check);
    sources.push_back(std::move(source));
    total += entry.compressedSize;
  }
  size_t count = sources.size();
  std::vector<uint32_t> sizes;
  for (const CompressSource& source : sources) sizes.push_back(source.entry->compressedSize);
  ParallelCompressor workers(std::move(sources), CompressionWorkers(), DEFAULT_LEVEL);
  Progress progress("checking", total);
  for (size_t i = 0; i < count; ++i) {
    workers.Next();
    progress.Advance(sizes[i]);
  }
  progress.Finish();
}

}  // namespace

GivenArchive ReadZipArchive(const std::string& path, bool decode,
                            const std::optional<std::string>& password) {
  GivenArchive archive{ArchiveReader(path), {}, {}};
  archive.place = FindDirectory(archive.input);
  archive.entries = ReadCentralDirectory(archive.input, archive.place);
  for (const ListedEntry& listed : archive.entries) CheckEntry(listed.entry);
  CheckLocalHeaders(archive.input, archive.entries, archive.place);
  CheckLayout(archive.input, archive.entries, archive.place);
  if (decode) DecodeEntries(archive, password);
  return archive;
}

std::string CopyZipArchive(GivenArchive& archive, ArchiveWriter& writer) {
  for (ListedEntry& listed : archive.entries) {
    ZipEntry& entry = listed.entry;
    writer.BeginEntry(entry);
    for (uint64_t done = 0; done < entry.compressedSize;) {
      size_t count = static_cast<size_t>(std::min<uint64_t>(PIECE, entry.compressedSize - done));
      std::string piece = archive.input.Read(listed.dataAt + done, count, entry.name);
      writer.WriteData(piece.data(), piece.size());
      done += count;
    }
    writer.EndEntry(entry);
  }
  return archive.place.comment;
}
