// The AES record of an entry's extra field: read from a given archive, written for the
// entries mksfx encrypts.
#include "zip/aes_record.h"

#include "pack/byte_order.h"
#include "zip/zip_extra_field.h"

std::optional<AesRecord> FindAesRecord(const std::string& extra) {
  std::optional<std::string> block = FindExtraBlock(extra, AES_EXTRA_ID);
  if (!block || block->size() < 7) return std::nullopt;
  const char* data = block->data();
  AesRecord record;
  record.version = Get16(data);
  record.strength = static_cast<uint8_t>(data[4]);
  record.method = Get16(data + 5);
  if (data[2] != 'A' || data[3] != 'E' || (record.version != 1 && record.version != 2) ||
      record.strength < 1 || record.strength > 3)
    return std::nullopt;
  return record;
}

std::string AesExtraBlock(const AesRecord& record) {
  std::string block;
  Append16(block, AES_EXTRA_ID);
  Append16(block, AES_EXTRA_SIZE);
  Append16(block, record.version);
  block += "AE";
  block += static_cast<char>(record.strength);
  Append16(block, record.method);
  return block;
}
