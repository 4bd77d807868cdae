// CopyZipArchive: the central directory is the truth; each entry's data is found by its local
// header and copied unchanged, so encrypted entries keep their encryption header and keys.
//
// Before a byte is written the archive is checked whole: what the stub cannot read and what
// does not add up (see zip_consistency.h) are refused, naming the entry, and every entry is
// decoded to its CRC and size, so that what ships is what unzips.
#include "zip/zip_input.h"

#include <algorithm>

#include "zip/archive_reader.h"
#include "host/host_system.h"
#include "host/mksfx_error.h"
#include "pack/parallel_compress.h"
#include "cli/progress.h"
#include "zip/zip_consistency.h"
#include "zip/zip_directory.h"
#include "zip/name_encoding.h"

#include "pack/piece_deflater.h"
#include "zip/aes_record.h"

namespace {

constexpr size_t PIECE = 1 << 16;

void CheckEntry(const ZipEntry& entry) {
  const std::string& name = entry.name;
  if (entry.flags & FLAG_STRONG_ENCRYPTION)
    Refuse(name + ": strong encryption (flag bit 6), which the stub cannot read");
  uint16_t method = entry.method;
  if (method == METHOD_AES) {
    // AES entries (AE-1 and AE-2, any strength) are read by the stub; the method that
    // counts is that of their data.
    std::optional<AesRecord> aes = FindAesRecord(entry.centralExtra);
    if (!aes || !(entry.flags & FLAG_ENCRYPTED))
      Refuse(name + ": AES entry without a valid AES record (damaged archive)");
    if (entry.compressedSize < aes->Framing())
      Refuse(name + ": AES entry without its salt, verifier and authentication code (damaged archive)");
    method = aes->method;
  }
  if (method != METHOD_STORED && method != METHOD_DEFLATED)
    Refuse(name + ": compression method " + std::to_string(method) +
           ", the stub reads only stored and deflated entries");
  if (NameTooLong(name))
    Refuse(name.substr(0, 60) + "...: name longer than 260 characters, which the stub cannot read");
  if ((entry.flags & FLAG_ENCRYPTED) && entry.method != METHOD_AES && entry.compressedSize < 12)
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
  std::vector<uint64_t> sizes;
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
                            const std::optional<std::string>& password,
                            const std::optional<std::string>& nameEncoding) {
  GivenArchive archive{ArchiveReader(path), {}, {}};
  archive.place = FindDirectory(archive.input);
  archive.entries = ReadCentralDirectory(archive.input, archive.place);
  SettleNames(archive.entries, nameEncoding);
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
