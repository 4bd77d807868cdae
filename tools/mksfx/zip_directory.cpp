// FindDirectory and ReadCentralDirectory.
//
// Many writers add zip64 records without need (zip reading a pipe, .NET, Java, bsdtar's
// zip64 option): a zip64 end record with its locator beside the classic end record, or
// header fields at the mark 0xFFFFFFFF with the true value in a zip64 extra block. Where
// the true values fit, they are taken, and the writer puts them in classic fields.
//
// A locator counts only where it lies exactly in front of the end record and points to a
// zip64 end record that ends right at the locator and describes the same directory as the
// end record; otherwise those bytes belong to something else (a name such as "PK\6\7...").
#include "zip_directory.h"

#include <algorithm>
#include <optional>

#include "aes_record.h"
#include "byte_order.h"
#include "mksfx_error.h"
#include "zip_extra_field.h"

namespace {

constexpr uint32_t END_SIGNATURE = 0x06054B50;
constexpr uint32_t ZIP64_END_SIGNATURE = 0x06064B50;
constexpr uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064B50;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014B50;
constexpr size_t END_SIZE = 22;
constexpr size_t LOCATOR_SIZE = 20;
constexpr size_t ZIP64_END_SIZE = 56;  // without extensible data
constexpr size_t CENTRAL_SIZE = 46;
constexpr uint16_t COUNT_MARK = 0xFFFF;
constexpr uint64_t LIMIT_32 = 0xFFFFFFFF;

// The values of the end record, or of the zip64 end record where it counts.
struct EndValues {
  uint64_t disk, directoryDisk, diskEntries, totalEntries, directorySize, directoryOffset;
};

// The offset of the end record: the last signature whose comment fits in the file.
uint64_t FindEndRecord(ArchiveReader& input) {
  const std::string& path = input.Path();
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

// A classic value equals the zip64 one unless it is at its mark.
bool Agrees(uint64_t classic, uint64_t mark, uint64_t zip64) {
  return classic == mark || classic == zip64;
}

struct Zip64End {
  uint64_t at;
  EndValues values;
};

std::optional<Zip64End> FindZip64End(ArchiveReader& input, uint64_t endAt,
                                     const EndValues& classic) {
  if (endAt < LOCATOR_SIZE) return std::nullopt;
  uint64_t locatorAt = endAt - LOCATOR_SIZE;
  std::string locator = input.Read(locatorAt, LOCATOR_SIZE, input.Path());
  if (Get32(locator.data()) != ZIP64_LOCATOR_SIGNATURE) return std::nullopt;
  uint64_t stored = Get64(&locator[8]);
  // Where the record lies: at its stored offset, or, behind bytes that the offsets do not
  // count, right in front of the locator.
  uint64_t candidates[] = {stored,
                           locatorAt >= ZIP64_END_SIZE ? locatorAt - ZIP64_END_SIZE : stored};
  for (uint64_t at : candidates) {
    if (at < stored || at > locatorAt || locatorAt - at < ZIP64_END_SIZE) continue;
    std::string record = input.Read(at, ZIP64_END_SIZE, input.Path());
    if (Get32(record.data()) != ZIP64_END_SIGNATURE || Get64(&record[4]) + 12 != locatorAt - at)
      continue;
    EndValues values{Get32(&record[16]), Get32(&record[20]), Get64(&record[24]),
                     Get64(&record[32]), Get64(&record[40]), Get64(&record[48])};
    // The directory lies right in front of the zip64 end record.
    if (values.directoryOffset > stored || stored - values.directoryOffset != values.directorySize)
      continue;
    if (!Agrees(classic.disk, COUNT_MARK, values.disk) ||
        !Agrees(classic.directoryDisk, COUNT_MARK, values.directoryDisk) ||
        !Agrees(classic.diskEntries, COUNT_MARK, values.diskEntries) ||
        !Agrees(classic.totalEntries, COUNT_MARK, values.totalEntries) ||
        !Agrees(classic.directorySize, LIMIT_32, values.directorySize) ||
        !Agrees(classic.directoryOffset, LIMIT_32, values.directoryOffset))
      continue;
    return Zip64End{at, values};
  }
  return std::nullopt;
}

}  // namespace

DirectoryPlace FindDirectory(ArchiveReader& input) {
  const std::string& path = input.Path();
  uint64_t endAt = FindEndRecord(input);
  std::string end = input.Read(endAt, END_SIZE, path);
  EndValues values{Get16(&end[4]),  Get16(&end[6]),  Get16(&end[8]),
                   Get16(&end[10]), Get32(&end[12]), Get32(&end[16])};
  DirectoryPlace place;
  place.comment = input.Read(endAt + END_SIZE, Get16(&end[20]), path);

  uint64_t directoryEnd = endAt;
  if (std::optional<Zip64End> zip64 = FindZip64End(input, endAt, values)) {
    values = zip64->values;
    directoryEnd = zip64->at;
    if (values.totalEntries > COUNT_MARK || values.directorySize >= LIMIT_32 ||
        values.directoryOffset >= LIMIT_32)
      Refuse(path + ": zip64 archive (over 4 GB or 65535 entries), which the stub cannot read");
  } else if (values.directorySize == LIMIT_32 || values.directoryOffset == LIMIT_32) {
    Refuse(path + ": zip64 archive whose zip64 end record is missing or damaged");
  }
  // A count at its mark without a zip64 end record is the count itself: 65535 entries
  // still fit in the end record, and writers put them there.
  if (values.disk != 0 || values.directoryDisk != 0 || values.diskEntries != values.totalEntries)
    Refuse(path + ": archive spans several disks, which the stub cannot read");

  // Where the directory really lies, and how far every stored offset is off.
  if (values.directorySize > directoryEnd) Refuse(path + ": not a zip archive (damaged directory)");
  place.start = directoryEnd - values.directorySize;
  if (place.start < values.directoryOffset)
    Refuse(path + ": not a zip archive (damaged directory)");
  place.shift = place.start - values.directoryOffset;
  place.size = values.directorySize;
  place.entryCount = values.totalEntries;
  return place;
}

std::vector<ListedEntry> ReadCentralDirectory(ArchiveReader& input, const DirectoryPlace& place) {
  const std::string& path = input.Path();
  std::string directory = input.Read(place.start, static_cast<size_t>(place.size), path);
  std::vector<ListedEntry> entries;
  size_t at = 0;
  for (uint64_t i = 0; i < place.entryCount; ++i) {
    if (at + CENTRAL_SIZE > directory.size() || Get32(&directory[at]) != CENTRAL_SIGNATURE)
      Refuse(path + ": not a zip archive (damaged directory)");
    const char* record = &directory[at];
    size_t nameLength = Get16(record + 28), extraLength = Get16(record + 30),
           commentLength = Get16(record + 32);
    if (at + CENTRAL_SIZE + nameLength + extraLength + commentLength > directory.size())
      Refuse(path + ": not a zip archive (damaged directory)");
    ListedEntry listed;
    ZipEntry& entry = listed.entry;
    entry.versionMadeBy = Get16(record + 4);
    entry.versionNeeded = Get16(record + 6);
    entry.flags = listed.storedFlags = Get16(record + 8);
    entry.method = Get16(record + 10);
    entry.modTime = Get16(record + 12);
    entry.modDate = Get16(record + 14);
    entry.crc = Get32(record + 16);
    entry.internalAttributes = Get16(record + 36);
    entry.externalAttributes = Get32(record + 38);
    listed.storedName = entry.name = directory.substr(at + CENTRAL_SIZE, nameLength);
    std::string extra = directory.substr(at + CENTRAL_SIZE + nameLength, extraLength);
    entry.comment = directory.substr(at + CENTRAL_SIZE + nameLength + extraLength, commentLength);
    at += CENTRAL_SIZE + nameLength + extraLength + commentLength;

    uint64_t uncompressed = Get32(record + 24), compressed = Get32(record + 20),
             localOffset = Get32(record + 42);
    Zip64Values zip64(FindExtraBlock(extra, ZIP64_EXTRA));
    if (!zip64.Fill(uncompressed) || !zip64.Fill(compressed) || !zip64.Fill(localOffset))
      Refuse(entry.name + ": zip64 entry without its zip64 values (damaged archive)");
    if (uncompressed >= LIMIT_32 || compressed >= LIMIT_32 || localOffset >= LIMIT_32)
      Refuse(entry.name + ": zip64 entry (over 4 GB), which the stub cannot read");
    entry.uncompressedSize = static_cast<uint32_t>(uncompressed);
    entry.compressedSize = static_cast<uint32_t>(compressed);
    listed.localAt = localOffset + place.shift;
    // Stored and deflated entries with the traditional encryption need version 2.0, AES
    // entries 5.1; anything above that was asked for by the zip64 fields, which are gone now.
    uint16_t needed = entry.method == METHOD_AES ? AES_VERSION_NEEDED : 20;
    if (entry.versionNeeded > needed) entry.versionNeeded = needed;

    // A Unicode Path block is used up here: once its name is taken, its CRC (that of the old
    // name) no longer fits; a stale one never did, and beside a UTF-8 name it adds nothing.
    entry.centralExtra =
        WithoutExtraBlock(WithoutExtraBlock(extra, ZIP64_EXTRA), UNICODE_PATH_EXTRA);
    if (!(entry.flags & FLAG_UTF8)) {
      if (std::optional<std::string> name = UnicodePathName(extra, listed.storedName)) {
        entry.name = *name;
        entry.flags |= FLAG_UTF8;
      }
    }
    entries.push_back(std::move(listed));
  }
  if (at + 4 <= directory.size() && Get32(&directory[at]) == CENTRAL_SIGNATURE)
    Refuse(path +
           ": the central directory holds more entries than its end record counts "
           "(damaged archive)");
  return entries;
}
