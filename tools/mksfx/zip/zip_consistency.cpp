// CheckLocalHeaders and CheckLayout.
//
// An entry with a data descriptor (flag bit 3) may leave its local CRC and sizes zero; then
// the descriptor behind the data must hold the central values. The descriptor may lack its
// signature.
#include "zip/zip_consistency.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "pack/byte_order.h"
#include "format/zip_format.h"
#include "host/mksfx_error.h"
#include "zip/zip_extra_field.h"
#include "zip/aes_record.h"

namespace {

constexpr size_t LOCAL_SIZE = sizeof(LocalHeaderRecord);
constexpr size_t LOCAL_FLAGS = offsetof(LocalHeaderRecord, flags);
constexpr size_t LOCAL_METHOD = offsetof(LocalHeaderRecord, method);
constexpr size_t LOCAL_CRC = offsetof(LocalHeaderRecord, crc32);
constexpr size_t LOCAL_COMPRESSED = offsetof(LocalHeaderRecord, compressedSize);
constexpr size_t LOCAL_UNCOMPRESSED = offsetof(LocalHeaderRecord, uncompressedSize);
constexpr size_t LOCAL_NAME_LENGTH = offsetof(LocalHeaderRecord, nameLength);
constexpr size_t LOCAL_EXTRA_LENGTH = offsetof(LocalHeaderRecord, extraLength);
constexpr size_t PIECE = 1 << 16;

[[noreturn]] void Damaged(const std::string& name, const std::string& why) {
  Refuse(name + ": " + why + " (damaged archive)");
}

// The local header's sizes: a zip64 block there holds both sizes, whichever is at the mark.
void LocalSizes(const std::string& extra, uint64_t& uncompressed, uint64_t& compressed,
                const std::string& name) {
  if (uncompressed != ZIP64_MARK && compressed != ZIP64_MARK) return;
  std::optional<std::string> block = FindExtraBlock(extra, ZIP64_EXTRA);
  if (block && block->size() >= 16) {
    if (uncompressed == ZIP64_MARK) uncompressed = Get64(block->data());
    if (compressed == ZIP64_MARK) compressed = Get64(block->data() + 8);
    return;
  }
  Zip64Values values(block);
  if (!values.Fill(uncompressed) || !values.Fill(compressed))
    Damaged(name, "local header without its zip64 values");
}

// The length of the data descriptor at offset that holds the entry's CRC and sizes; 0 when
// there is none. Its sizes should be 8 bytes wide just when the local header has a zip64
// block (wide); the other width is tried next, for writers that do not keep to that.
size_t DescriptorLength(ArchiveReader& input, uint64_t offset, const ZipEntry& entry, bool wide) {
  std::string bytes = input.ReadUpTo(offset, 24, entry.name);
  bool signature = bytes.size() >= 4 && Get32(bytes.data()) == DESCRIPTOR_SIGNATURE;
  for (bool wideSizes : {wide, !wide}) {
    for (size_t start : {size_t{4}, size_t{0}}) {
      if (start == 4 && !signature) continue;
      size_t length = start + (wideSizes ? 20 : 12);
      if (bytes.size() < length) continue;
      const char* at = bytes.data() + start;
      uint64_t compressed = wideSizes ? Get64(at + 4) : Get32(at + 4);
      uint64_t uncompressed = wideSizes ? Get64(at + 12) : Get32(at + 8);
      if (Get32(at) == entry.crc && compressed == entry.compressedSize &&
          uncompressed == entry.uncompressedSize)
        return length;
    }
  }
  return 0;
}

// Where a local header signature lies in [from, to), or to when there is none.
uint64_t FindLocalSignature(ArchiveReader& input, uint64_t from, uint64_t to) {
  for (uint64_t at = from; at < to;) {
    // Each piece reaches three bytes into the next, so a signature across the seam is seen.
    size_t count = static_cast<size_t>(std::min<uint64_t>(PIECE + 3, to - at));
    std::string piece = input.Read(at, count, input.Path());
    for (size_t i = 0; i + 4 <= piece.size(); ++i)
      if (Get32(piece.data() + i) == LOCAL_HEADER_SIGNATURE) return at + i;
    at += std::min<uint64_t>(PIECE, to - at);
  }
  return to;
}

[[noreturn]] void RefuseUnlisted(ArchiveReader& input, uint64_t at) {
  std::string header = input.ReadUpTo(at, LOCAL_SIZE, input.Path());
  std::string name = header.size() == LOCAL_SIZE
                         ? input.ReadUpTo(at + LOCAL_SIZE, Get16(&header[LOCAL_NAME_LENGTH]), input.Path())
                         : "";
  Refuse(input.Path() + ": the local header of " + (name.empty() ? "an entry" : name) +
         " at offset " + std::to_string(at) +
         " is not listed in the central directory (damaged archive)");
}

}  // namespace

void CheckLocalHeaders(ArchiveReader& input, std::vector<ListedEntry>& entries,
                       const DirectoryPlace& place) {
  for (ListedEntry& listed : entries) {
    ZipEntry& entry = listed.entry;
    const std::string& name = entry.name;
    std::string local = input.Read(listed.localAt, LOCAL_SIZE, name);
    if (Get32(local.data()) != LOCAL_HEADER_SIGNATURE) Damaged(name, "local header missing");
    size_t nameLength = Get16(&local[LOCAL_NAME_LENGTH]), extraLength = Get16(&local[LOCAL_EXTRA_LENGTH]);
    std::string localName = input.Read(listed.localAt + LOCAL_SIZE, nameLength, name);
    if (localName != listed.storedName) Damaged(name, "its local header names it " + localName);
    uint16_t flags = Get16(&local[LOCAL_FLAGS]);
    if (flags != listed.storedFlags) Damaged(name, "its local header has other flags");
    if (Get16(&local[LOCAL_METHOD]) != entry.method) Damaged(name, "its local header has another method");
    std::string extra = input.Read(listed.localAt + LOCAL_SIZE + nameLength, extraLength, name);
    // The stub reads an AES entry's record from its local header.
    if (entry.method == METHOD_AES) {
      std::optional<AesRecord> local = FindAesRecord(extra), central = FindAesRecord(entry.centralExtra);
      if (!local || local->strength != central->strength || local->method != central->method ||
          local->version != central->version)
        Damaged(name, "its local header has another AES record");
    }

    uint32_t crc = Get32(&local[LOCAL_CRC]);
    uint64_t compressed = Get32(&local[LOCAL_COMPRESSED]), uncompressed = Get32(&local[LOCAL_UNCOMPRESSED]);
    LocalSizes(extra, uncompressed, compressed, name);
    listed.dataAt = listed.localAt + LOCAL_SIZE + nameLength + extraLength;
    listed.endAt = listed.dataAt + entry.compressedSize;
    if (flags & FLAG_DESCRIPTOR) {
      // Each local value is either the real one or left zero for the descriptor.
      if ((crc != 0 && crc != entry.crc) ||
          (compressed != 0 && compressed != entry.compressedSize) ||
          (uncompressed != 0 && uncompressed != entry.uncompressedSize))
        Damaged(name, "its local header has another CRC or size");
      bool wide = FindExtraBlock(extra, ZIP64_EXTRA).has_value();
      size_t length = DescriptorLength(input, listed.endAt, entry, wide);
      if (length == 0) Damaged(name, "data descriptor missing or not that of the entry");
      listed.endAt += length;
    } else if (crc != entry.crc || compressed != entry.compressedSize ||
               uncompressed != entry.uncompressedSize) {
      Damaged(name, "its local header has another CRC or size");
    }
    if (listed.endAt > place.start) Damaged(name, "its data run into the central directory");

    entry.localExtra = WithoutExtraBlock(WithoutExtraBlock(extra, ZIP64_EXTRA), UNICODE_PATH_EXTRA);
  }
}

void CheckLayout(ArchiveReader& input, const std::vector<ListedEntry>& entries,
                 const DirectoryPlace& place) {
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return entries[a].localAt < entries[b].localAt; });

  // A reader going front to back starts where the archive's own offsets start; a header
  // there must be a listed one.
  uint64_t archiveStart = place.shift;
  uint64_t first = entries.empty() ? place.start : entries[order[0]].localAt;
  if (first >= archiveStart + 4 &&
      Get32(input.Read(archiveStart, 4, input.Path()).data()) == LOCAL_HEADER_SIGNATURE)
    RefuseUnlisted(input, archiveStart);
  for (size_t k = 0; k < order.size(); ++k) {
    const ListedEntry& current = entries[order[k]];
    uint64_t next = k + 1 < order.size() ? entries[order[k + 1]].localAt : place.start;
    if (k + 1 < order.size()) {
      const ListedEntry& following = entries[order[k + 1]];
      if (following.localAt == current.localAt)
        Damaged(following.entry.name, "listed more than once in the central directory");
      if (following.localAt < current.endAt)
        Damaged(following.entry.name, "overlaps " + current.entry.name);
    }
    // Whatever lies between two entries, or between the last one and the directory, must
    // not be an entry of its own.
    uint64_t found = FindLocalSignature(input, current.endAt, next);
    if (found != next) RefuseUnlisted(input, found);
  }

  std::set<std::string> names;
  for (const ListedEntry& listed : entries)
    if (!names.insert(listed.entry.name).second)
      Refuse(listed.entry.name + ": two entries have this name");
}
