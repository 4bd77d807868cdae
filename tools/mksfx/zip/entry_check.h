// Decoding an entry of a given archive whole, to know before it ships that the stub can
// unzip it: decrypted (traditional cipher) when a password is given, inflated or taken as
// stored, its CRC and size compared with its headers'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/host_system.h"

struct EntryCheck {
  std::string name;      // for the messages
  uint64_t dataAt = 0;   // file offset of the entry's data
  uint64_t compressedSize = 0;  // with an encryption header
  uint64_t uncompressedSize = 0;
  uint32_t crc = 0;
  uint16_t method = 0;
  bool encrypted = false;
  uint8_t checkByte = 0;  // what the encryption header's last byte decrypts to
  const std::string* password = nullptr;  // for an encrypted entry: checked only with one
};

// One decoder per worker: the inflate state and buffers are kept from entry to entry.
class EntryDecoder {
 public:
  EntryDecoder();
  ~EntryDecoder();
  EntryDecoder(const EntryDecoder&) = delete;
  EntryDecoder& operator=(const EntryDecoder&) = delete;

  // What is wrong with the entry's data in archive, in one line that names it; empty when
  // it decodes to its CRC and size.
  std::string Check(ReadOnlyFile& archive, const EntryCheck& entry);

 private:
  void* stream_;  // zlib's, for raw DEFLATE
  std::string in_, out_;
};
