// The sequential walk over a combined file's records, checked against its central directory.
#include "zip_records.h"

#include <zlib.h>

#include <map>

#include "format/zip_format.h"

namespace {

// Walks the records front to back: local headers become entries, and each central header is then
// compared with the entry of its name, so a local header has to come before its central one. The
// first mismatch ends the walk with a message and the offset reached. Raw inflation stands apart
// from the walk. The little-endian readers do no bounds check; the walk tests a record's fixed
// length before reading its fields.
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
// The bytes 50 4B 03 04 give 0x4B50 and 0x0403, joined as 0x04034B50.
uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | uint32_t{Le16(b, at + 2)} << 16; }

}  // namespace

Walk WalkCombinedFile(const std::string& bytes, size_t archiveStart) {
  Walk walk;
  std::map<std::string, size_t> localAt;  // name -> local header offset
  size_t at = archiveStart;
  // Captures at by reference, so a descriptor error reports the descriptor's offset, not its
  // header's.
  auto fail = [&](const std::string& why) {
    walk.error = why + " at offset " + std::to_string(at);
    return walk;
  };
  while (true) {
    if (at + 4 > bytes.size()) return fail("short read");
    uint32_t signature = Le32(bytes, at);
    if (signature == LOCAL_HEADER_SIGNATURE) {
      if (at + 30 > bytes.size()) return fail("short local header");
      WalkedEntry entry;
      entry.flags = Le16(bytes, at + 6);
      entry.method = Le16(bytes, at + 8);
      entry.modTime = Le16(bytes, at + 10);
      entry.crc = Le32(bytes, at + 14);
      entry.compressedSize = Le32(bytes, at + 18);
      entry.uncompressedSize = Le32(bytes, at + 22);
      size_t nameLength = Le16(bytes, at + 26), extraLength = Le16(bytes, at + 28);
      entry.name = bytes.substr(at + 30, nameLength);
      entry.dataAt = at + 30 + nameLength + extraLength;
      entry.localExtra = bytes.substr(at + 30 + nameLength, extraLength);
      // A repeated name keeps the later offset, and the search among the entries below also keeps
      // the last match.
      localAt[entry.name] = at;
      // With a header at 0, a 5-byte name, no extra field and 7 data bytes, data starts at 35 and
      // the next record at 42.
      at = entry.dataAt + entry.compressedSize;
      if (entry.flags & FLAG_DESCRIPTOR) {
        if (at + 16 > bytes.size() || Le32(bytes, at) != DESCRIPTOR_SIGNATURE)
          return fail("data descriptor without its signature");
        if (Le32(bytes, at + 4) != entry.crc || Le32(bytes, at + 8) != entry.compressedSize ||
            Le32(bytes, at + 12) != entry.uncompressedSize)
          return fail("data descriptor differs from the local header");
        at += 16;
      }
      walk.entries.push_back(entry);
    } else if (signature == CENTRAL_HEADER_SIGNATURE) {
      if (at + 46 > bytes.size()) return fail("short central header");
      size_t nameLength = Le16(bytes, at + 28), extraLength = Le16(bytes, at + 30),
             commentLength = Le16(bytes, at + 32);
      std::string name = bytes.substr(at + 46, nameLength);
      auto local = localAt.find(name);
      if (local == localAt.end()) return fail("central header without local header: " + name);
      // Stored offsets count from the start of bytes, not from archiveStart.
      if (Le32(bytes, at + 42) != local->second) return fail("wrong local offset for " + name);
      const WalkedEntry* entry = nullptr;
      // Finds an entry for any name in localAt, because a local header that fails its checks ends
      // the walk.
      for (const WalkedEntry& e : walk.entries)
        if (e.name == name) entry = &e;
      if (Le16(bytes, at + 8) != entry->flags || Le32(bytes, at + 16) != entry->crc ||
          Le32(bytes, at + 20) != entry->compressedSize ||
          Le32(bytes, at + 24) != entry->uncompressedSize)
        return fail("local header differs from the central directory for " + name);
      at += 46 + nameLength + extraLength + commentLength;
    } else if (signature == END_RECORD_SIGNATURE) {
      walk.endRecordAt = at;
      return walk;
    } else {
      return fail("unknown record");
    }
  }
}

std::string InflateRaw(const std::string& stream, bool& ok) {
  z_stream z{};
  // Negative window bits select raw DEFLATE, without a zlib header or checksum.
  inflateInit2(&z, -15);
  // Output is limited to 65536 bytes; a longer result does not reach Z_STREAM_END and gives ok
  // false.
  std::string out(1 << 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int result = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Bytes left over after the end of the stream also count as failure.
  ok = result == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return ok ? out : std::string();
}
