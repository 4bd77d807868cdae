// FindDirectory and ReadCentralDirectory.
//
// zip64 values are taken as they are (the writer puts them back where they are needed).
// Many writers add zip64 records without need (zip reading a pipe, .NET, Java, bsdtar's
// zip64 option): a zip64 end record with its locator beside the classic end record, or
// header fields at the mark 0xFFFFFFFF with the true value in a zip64 extra block. Where
// the true values fit, they are taken, and the writer puts them in classic fields.
//
// A locator counts only where it lies exactly in front of the end record and points to a
// zip64 end record that ends right at the locator and describes the same directory as the
// end record; otherwise those bytes belong to something else (a name such as "PK\6\7...").
#include "zip/zip_directory.h"

#include <algorithm>
#include <optional>

#include "pack/byte_order.h"
#include "format/zip_format.h"
#include "host/mksfx_error.h"
#include "zip/zip_extra_field.h"
#include "zip/aes_record.h"

namespace {

constexpr size_t END_SIZE = sizeof(EndRecord);
constexpr size_t LOCATOR_SIZE = sizeof(Zip64EndLocator);
constexpr size_t ZIP64_END_SIZE = sizeof(Zip64EndRecord);  // without extensible data
constexpr size_t CENTRAL_SIZE = sizeof(CentralHeaderRecord);
constexpr uint64_t LIMIT_32 = ZIP64_MARK;
// The bytes of a zip64 end record that its recordSize leaves out: the signature and itself.
constexpr uint64_t ZIP64_END_UNCOUNTED = offsetof(Zip64EndRecord, versionMadeBy);

// The values of the end record, or of the zip64 end record where it counts.
struct EndValues {
  uint64_t disk, directoryDisk, diskEntries, totalEntries, directorySize, directoryOffset;
};

// The offset of the end record: the last signature whose comment fits in the file. An
// archive with a second one in the comment, or inside whose comment this one lies, is refused.
uint64_t FindEndRecord(ArchiveReader& input) {
  const std::string& path = input.Path();
  if (input.Size() < END_SIZE) Refuse(path + ": not a zip archive");
  uint64_t tailSize = std::min<uint64_t>(input.Size(), END_SIZE + 0xFFFF);
  uint64_t tailStart = input.Size() - tailSize;
  std::string tail = input.Read(tailStart, static_cast<size_t>(tailSize), path);
  auto fits = [&](size_t at) {
    return Get32(tail.data() + at) == END_RECORD_SIGNATURE &&
           at + END_SIZE + Get16(tail.data() + at + offsetof(EndRecord, commentLength)) <= tail.size();
  };
  for (size_t at = tail.size() - END_SIZE + 1; at-- > 0;) {
    if (!fits(at)) continue;
    // An end record in the comment of another: readers that take the last signature and
    // readers that want the comment to reach the end of the file read different archives.
    size_t end = at + END_SIZE + Get16(tail.data() + at + offsetof(EndRecord, commentLength));
    bool inside = tail.find(std::string("PK\x05\x06", 4), at + 4) < end;
    for (size_t before = at; before-- > 0 && !inside;)
      inside = fits(before) && before + END_SIZE + Get16(tail.data() + before + offsetof(EndRecord, commentLength)) > at;
    if (inside)
      Refuse(path + ": an end record lies in the comment of another, and zip tools disagree "
                    "which one they read (ambiguous archive)");
    return tailStart + at;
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
  uint64_t stored = Get64(&locator[offsetof(Zip64EndLocator, zip64EndOffset)]);
  // Where the record lies: at its stored offset, or, behind bytes that the offsets do not
  // count, right in front of the locator.
  uint64_t candidates[] = {stored,
                           locatorAt >= ZIP64_END_SIZE ? locatorAt - ZIP64_END_SIZE : stored};
  for (uint64_t at : candidates) {
    if (at < stored || at > locatorAt || locatorAt - at < ZIP64_END_SIZE) continue;
    std::string record = input.Read(at, ZIP64_END_SIZE, input.Path());
    using Zip64 = Zip64EndRecord;
    if (Get32(record.data()) != ZIP64_END_SIGNATURE ||
        Get64(&record[offsetof(Zip64, recordSize)]) + ZIP64_END_UNCOUNTED != locatorAt - at)
      continue;
    EndValues values{Get32(&record[offsetof(Zip64, diskNumber)]),
                     Get32(&record[offsetof(Zip64, directoryDisk)]),
                     Get64(&record[offsetof(Zip64, diskEntries)]),
                     Get64(&record[offsetof(Zip64, totalEntries)]),
                     Get64(&record[offsetof(Zip64, directorySize)]),
                     Get64(&record[offsetof(Zip64, directoryOffset)])};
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
  EndValues values{Get16(&end[offsetof(EndRecord, diskNumber)]),
                   Get16(&end[offsetof(EndRecord, directoryDisk)]),
                   Get16(&end[offsetof(EndRecord, diskEntries)]),
                   Get16(&end[offsetof(EndRecord, totalEntries)]),
                   Get32(&end[offsetof(EndRecord, directorySize)]),
                   Get32(&end[offsetof(EndRecord, directoryOffset)])};
  DirectoryPlace place;
  place.endAt = endAt;
  place.comment = input.Read(endAt + END_SIZE, Get16(&end[offsetof(EndRecord, commentLength)]), path);

  uint64_t directoryEnd = endAt;
  if (std::optional<Zip64End> zip64 = FindZip64End(input, endAt, values)) {
    values = zip64->values;
    directoryEnd = zip64->at;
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
    if (at + CENTRAL_SIZE > directory.size() || Get32(&directory[at]) != CENTRAL_HEADER_SIGNATURE)
      Refuse(path + ": not a zip archive (damaged directory)");
    const char* record = &directory[at];
    using Central = CentralHeaderRecord;
    size_t nameLength = Get16(record + offsetof(Central, nameLength)),
           extraLength = Get16(record + offsetof(Central, extraLength)),
           commentLength = Get16(record + offsetof(Central, commentLength));
    if (at + CENTRAL_SIZE + nameLength + extraLength + commentLength > directory.size())
      Refuse(path + ": not a zip archive (damaged directory)");
    ListedEntry listed;
    ZipEntry& entry = listed.entry;
    entry.versionMadeBy = Get16(record + offsetof(Central, versionMadeBy));
    entry.versionNeeded = Get16(record + offsetof(Central, versionNeeded));
    entry.flags = listed.storedFlags = Get16(record + offsetof(Central, flags));
    entry.method = Get16(record + offsetof(Central, method));
    entry.modTime = Get16(record + offsetof(Central, modTime));
    entry.modDate = Get16(record + offsetof(Central, modDate));
    entry.crc = Get32(record + offsetof(Central, crc32));
    entry.internalAttributes = Get16(record + offsetof(Central, internalAttributes));
    entry.externalAttributes = Get32(record + offsetof(Central, externalAttributes));
    listed.storedName = entry.name = directory.substr(at + CENTRAL_SIZE, nameLength);
    std::string extra = directory.substr(at + CENTRAL_SIZE + nameLength, extraLength);
    entry.comment = directory.substr(at + CENTRAL_SIZE + nameLength + extraLength, commentLength);
    at += CENTRAL_SIZE + nameLength + extraLength + commentLength;

    uint64_t uncompressed = Get32(record + offsetof(Central, uncompressedSize)),
             compressed = Get32(record + offsetof(Central, compressedSize)),
             localOffset = Get32(record + offsetof(Central, localHeaderOffset));
    Zip64Values zip64(FindExtraBlock(extra, ZIP64_EXTRA));
    if (!zip64.Fill(uncompressed) || !zip64.Fill(compressed) || !zip64.Fill(localOffset))
      Refuse(entry.name + ": zip64 entry without its zip64 values (damaged archive)");
    // An offset or size beyond any file is no archive: no sum below may wrap.
    if (localOffset > input.Size() || compressed > input.Size())
      Refuse(entry.name + ": its offset or size lies beyond the end of the archive (damaged archive)");
    entry.uncompressedSize = uncompressed;
    entry.compressedSize = compressed;
    listed.localAt = localOffset + place.shift;
    // Stored and deflated entries with the traditional encryption need version 2.0, AES
    // entries 5.1; anything above that was asked for by the zip64 fields, which the writer
    // puts back only where they are needed.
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
  if (at + 4 <= directory.size() && Get32(&directory[at]) == CENTRAL_HEADER_SIGNATURE)
    Refuse(path +
           ": the central directory holds more entries than its end record counts "
           "(damaged archive)");
  return entries;
}
