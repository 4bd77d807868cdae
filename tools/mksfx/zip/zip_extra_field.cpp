// Extra-field blocks: id (2 bytes), data size (2 bytes), data.
#include "zip/zip_extra_field.h"

#include <zlib.h>

#include "pack/byte_order.h"

std::optional<std::string> FindExtraBlock(const std::string& extra, uint16_t id) {
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    uint16_t blockId = Get16(extra.data() + at);
    size_t size = Get16(extra.data() + at + 2);
    if (at + 4 + size > extra.size()) break;
    if (blockId == id) return extra.substr(at + 4, size);
    at += 4 + size;
  }
  return std::nullopt;
}

bool Zip64Values::Fill(uint64_t& value) {
  if (value != ZIP64_MARK) return true;
  if (!block_ || at_ + 8 > block_->size()) return false;
  value = Get64(block_->data() + at_);
  at_ += 8;
  return true;
}

namespace {

// A name that could only lead out of the target folder or mean something else than the
// stored one: absolute (a leading slash or backslash, a drive), with a ".." component, or
// with a NUL, where a reader's name would end.
bool IsUnsafeName(const std::string& name) {
  if (name.find('\0') != std::string::npos) return true;
  if (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':')) return true;
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (end - start == 2 && name.compare(start, 2, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::optional<std::string> UnicodePathName(const std::string& extra,
                                           const std::string& storedName) {
  std::optional<std::string> block = FindExtraBlock(extra, UNICODE_PATH_EXTRA);
  // Version 1 is the only one: a version byte, the CRC-32 of the stored name, the name.
  if (!block || block->size() < 6 || (*block)[0] != 1) return std::nullopt;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(storedName.data()),
                    static_cast<uInt>(storedName.size()));
  if (Get32(block->data() + 1) != static_cast<uint32_t>(crc)) return std::nullopt;
  std::string name = block->substr(5);
  if (name.empty() || !IsUtf8(name) || IsUnsafeName(name)) return std::nullopt;
  return name;
}

bool IsUtf8(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    uint8_t lead = static_cast<uint8_t>(text[at]);
    size_t length;
    uint32_t code;
    if (lead < 0x80) {
      ++at;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07;
    } else {
      return false;
    }
    if (at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      uint8_t next = static_cast<uint8_t>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // The shortest form only, no surrogate halves, nothing beyond U+10FFFF.
    static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
      return false;
    at += length;
  }
  return true;
}
