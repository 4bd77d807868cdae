// CopyZipArchive: the central directory is the truth; each entry's data is found by its local
// header and copied unchanged, so encrypted entries keep their encryption header and keys.
//
// Before a byte is written the archive is checked whole: what the stub cannot read and what
// does not add up (see zip_consistency.h) are refused, naming the entry.
#include "zip_input.h"

#include <algorithm>

#include "aes_record.h"
#include "archive_reader.h"
#include "mksfx_error.h"
#include "zip_consistency.h"
#include "zip_directory.h"

namespace {

constexpr uint16_t METHOD_STORED = 0;
constexpr uint16_t METHOD_DEFLATED = 8;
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
  if (name.size() > MAX_NAME_LENGTH)
    Refuse(name.substr(0, 60) + "...: name longer than 260 bytes, which the stub cannot read");
  if ((entry.flags & FLAG_ENCRYPTED) && entry.method != METHOD_AES && entry.compressedSize < 12)
    Refuse(name + ": encrypted entry without its encryption header (damaged archive)");
}

}  // namespace

std::string CopyZipArchive(const std::string& path, ArchiveWriter& writer) {
  ArchiveReader input(path);
  DirectoryPlace place = FindDirectory(input);
  std::vector<ListedEntry> entries = ReadCentralDirectory(input, place);
  for (const ListedEntry& listed : entries) CheckEntry(listed.entry);
  CheckLocalHeaders(input, entries, place);
  CheckLayout(input, entries, place);

  for (ListedEntry& listed : entries) {
    ZipEntry& entry = listed.entry;
    writer.BeginEntry(entry);
    for (uint64_t done = 0; done < entry.compressedSize;) {
      size_t count = static_cast<size_t>(std::min<uint64_t>(PIECE, entry.compressedSize - done));
      std::string piece = input.Read(listed.dataAt + done, count, entry.name);
      writer.WriteData(piece.data(), piece.size());
      done += count;
    }
    writer.EndEntry(entry);
  }
  return place.comment;
}
