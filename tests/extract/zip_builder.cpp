// A small zip writer for handmade test images.
#include "extract/zip_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace {

// Builds a zip archive in memory, byte by byte, with the low byte of each number first. BuildZip
// makes one pass over the entries: it appends each local record to the image and collects the
// matching central record in a second string, which can only follow the last entry. Overrides in
// an entry's spec replace computed values, so that the headers can contradict the data they
// describe.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The fields that the local and the central header share: flags, method, time, date,
// CRC, the stored and the plain size.
void PutEntryFields(std::string& out, const ZipEntrySpec& e, uint32_t crc, size_t storedSize, size_t plainSize) {
  Put16(out, e.flags);
  Put16(out, e.method);
  Put16(out, e.time);
  Put16(out, e.date);
  Put32(out, crc);
  Put32(out, static_cast<uint32_t>(storedSize));
  Put32(out, static_cast<uint32_t>(plainSize));
}

}  // namespace

uint32_t ZipCrc(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

ZipImage BuildZip(const std::vector<ZipEntrySpec>& entries, bool centralDirectory,
                  const std::string& comment) {
  ZipImage image;
  std::string central;
  for (const ZipEntrySpec& e : entries) {
    // Raw bytes win over the method, so an entry can claim method 8 and hold anything. The
    // compressed size is taken from the result, while the CRC and plain size still come from data
    // unless overridden.
    std::string stored = e.raw ? *e.raw : e.method == 8 ? RawDeflate(e.data) : e.data;
    uint32_t crc = e.crc ? *e.crc : ZipCrc(e.data);
    uint32_t offset = static_cast<uint32_t>(image.bytes.size());
    std::string& out = image.bytes;
    out += "PK\x03\x04";
    Put16(out, 20);
    // Only the local header takes localSize. With 5 bytes of data and localSize 9, this header
    // says 9 and the central one says 5.
    PutEntryFields(out, e, crc, stored.size(), e.localSize ? *e.localSize : e.data.size());
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, static_cast<uint32_t>(e.extra.size()));
    out += e.name;
    out += e.extra;
    out += stored;
    if (e.flags & 8) {
      out += "PK\x07\x08";
      Put32(out, crc);
      Put32(out, static_cast<uint32_t>(stored.size()));
      Put32(out, e.descriptorSize ? *e.descriptorSize : static_cast<uint32_t>(e.data.size()));
    }
    image.entryEnds.push_back(out.size());

    central += "PK\x01\x02";
    Put16(central, 20);
    Put16(central, 20);
    PutEntryFields(central, e, crc, stored.size(), e.data.size());
    Put16(central, static_cast<uint32_t>(e.name.size()));
    // The central record has no extra field, even when the local header carries one.
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += e.name;
  }
  // Set before the early return, so it also holds the end of the entries when no directory
  // follows.
  image.centralStart = image.bytes.size();
  if (!centralDirectory) return image;
  image.bytes += central;
  image.bytes += "PK\x05\x06";
  Put16(image.bytes, 0);
  Put16(image.bytes, 0);
  Put16(image.bytes, static_cast<uint32_t>(entries.size()));
  Put16(image.bytes, static_cast<uint32_t>(entries.size()));
  Put32(image.bytes, static_cast<uint32_t>(central.size()));
  Put32(image.bytes, static_cast<uint32_t>(image.centralStart));
  Put16(image.bytes, static_cast<uint32_t>(comment.size()));
  image.bytes += comment;
  return image;
}
