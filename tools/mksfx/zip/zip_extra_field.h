// Blocks of an entry's extra field that change how the entry is read: zip64 values and the
// Unicode Path that Info-ZIP writes beside a name stored in a legacy code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "format/zip_format.h"

// The data of the first block with this id; nothing when there is none. A damaged tail
// (a block running past the end) counts as absent.
std::optional<std::string> FindExtraBlock(const std::string& extra, uint16_t id);

// The 8-byte values of a zip64 block, handed out in order: the block holds a value for
// each field of the header that is at its mark, in the order of the fields.
class Zip64Values {
 public:
  explicit Zip64Values(std::optional<std::string> block) : block_(std::move(block)) {}
  // Replaces a value at the mark by the block's next value; false when the block has none.
  bool Fill(uint64_t& value);

 private:
  std::optional<std::string> block_;
  size_t at_ = 0;
};

// The UTF-8 name of a Unicode Path block whose CRC is that of storedName. Nothing when
// there is no block, when its CRC differs (a tool renamed the entry without knowing the
// block, so the block is stale), when its version is unknown, or when its name is empty
// or not UTF-8, or when it is unsafe (absolute, with a ".." component or a NUL): the stored
// name is kept then, and the stub judges it as it judges every name.
std::optional<std::string> UnicodePathName(const std::string& extra, const std::string& storedName);

bool IsUtf8(const std::string& text);
