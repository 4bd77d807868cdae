// The version resource is a tree of blocks, each: its length (with its children), the
// length of its value (UTF-16 units for a text, bytes otherwise), the kind (1 text, 0
// binary), its key in UTF-16 with a NUL, then on 4-byte boundaries its value and its
// children. The root, VS_VERSION_INFO, holds the fixed part (VS_FIXEDFILEINFO, 52 bytes);
// below StringFileInfo, one table per language holds the strings.
#include "stub/version_info.h"

#include "pack/byte_order.h"
#include "host/mksfx_error.h"

namespace {

// Reads a version resource into a tree of Blocks, changes strings and the product version there,
// and writes the tree out anew. SetVersionStrings drives this: ReadBlock parses recursively and
// checks each length against the enclosing block, SetString edits a string table, and WriteBlock
// works out block lengths and padding afresh, so an edit need not care about offsets. VersionText
// and ParseVersionNumbers stand apart from the tree and turn option texts into the forms that
// SetVersionStrings takes.
struct Block {
  std::u16string key;
  uint16_t kind = 0;
  uint16_t valueLength = 0;  // as stored: units for a text
  std::string value;
  std::vector<Block> children;
};

constexpr uint32_t FIXED_SIGNATURE = 0xFEEF04BD;
constexpr size_t FIXED_SIZE = 52, PRODUCT_VERSION = 16;  // offset in the fixed part
constexpr size_t TEXT_LIMIT = 256;                       // UTF-16 units

[[noreturn]] void Broken() { Refuse("the stub's version resource cannot be read"); }

// Rounds up to a multiple of 4: 9 becomes 12, 12 stays 12.
size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

Block ReadBlock(const std::string& data, size_t at, size_t end, int depth) {
  // Callers pass an at no greater than end, so end - at cannot wrap. The depth limit keeps a
  // deeply nested resource from using up the stack.
  if (depth > 8 || end - at < 6) Broken();
  size_t length = Get16(&data[at]);
  if (length < 6 || length > end - at) Broken();
  // From here on end is this block's own end, so neither key, value nor child can reach into a
  // sibling.
  end = at + length;
  Block block;
  block.valueLength = Get16(&data[at + 2]);
  block.kind = Get16(&data[at + 4]);
  size_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > end) Broken();
    char16_t unit = Get16(&data[p]);
    if (!unit) break;
    block.key += unit;
  }
  p = Align4(p + 2);
  // A text's length counts UTF-16 units, so 4 stands for 8 bytes.
  size_t valueBytes = block.kind == 1 ? block.valueLength * size_t{2} : block.valueLength;
  if (p > end || valueBytes > end - p) {
    // A text may give its length in bytes as well, as some tools write it.
    if (block.kind != 1 || p > end) Broken();
    valueBytes = end - p;
  }
  block.value = data.substr(p, valueBytes);
  // Children up to the end; zeros after the last one are padding.
  for (p = Align4(p + valueBytes); p + 6 <= end && Get16(&data[p]); p = Align4(p + Get16(&data[p])))
    block.children.push_back(ReadBlock(data, p, end, depth + 1));
  return block;
}

// The length covers the children and the padding before them, but not padding after the block
// itself, which the parent adds. Alignment is counted from the block's own start; that works
// because each child is placed at a multiple of 4.
std::string WriteBlock(const Block& block) {
  std::string out(6, '\0');
  for (char16_t unit : block.key) Append16(out, unit);
  Append16(out, 0);
  out.resize(Align4(out.size()), '\0');
  out += block.value;
  for (const Block& child : block.children) {
    out.resize(Align4(out.size()), '\0');
    out += WriteBlock(child);
  }
  // The length field has 16 bits, so a larger block would be stored with a wrapped length.
  if (out.size() > 0xFFFF) Refuse("the version resource grows past 64 KB");
  Put16(&out[0], static_cast<uint16_t>(out.size()));
  Put16(&out[2], block.valueLength);
  Put16(&out[4], block.kind);
  return out;
}

std::u16string Ascii16(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

void SetString(Block& table, const std::u16string& key, const std::u16string& value) {
  Block* target = nullptr;
  for (Block& child : table.children)
    if (child.key == key) target = &child;
  if (!target) {
    table.children.push_back(Block{key, 1, 0, {}, {}});
    // Taken only after push_back, which may move the children and leave an earlier pointer
    // dangling.
    target = &table.children.back();
  }
  target->value.clear();
  for (char16_t unit : value) Append16(target->value, unit);
  Append16(target->value, 0);
  target->kind = 1;
  // The NUL is counted: "1.2" gives 4 units, held in 8 bytes of value.
  target->valueLength = static_cast<uint16_t>(value.size() + 1);
}

}  // namespace

std::u16string VersionText(const std::string& text, const std::string& option) {
  std::u16string out;
  auto bad = [&](const char* why) { Refuse(option + ": " + why); };
  if (text.empty()) bad("must not be empty");
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The number of bytes that follow the first; 4 marks a byte that cannot start a sequence, such
    // as a stray 0x80.
    size_t extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 4;
    if (extra == 4 || i + extra >= text.size()) bad("not UTF-8");
    uint32_t code = extra ? c & (0x3F >> extra) : c;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) bad("not UTF-8");
      code = code << 6 | (next & 0x3F);
    }
    // The smallest code that each length may carry. C0 80 decodes to 0, which is below 0x80, and
    // is refused as an overlong form.
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) bad("not UTF-8");
    if (code < 0x20 || code == 0x7F) bad("contains a control character");
    // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, which gives D83D
    // and DE00.
    if (code >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += extra + 1;
  }
  if (out.size() > TEXT_LIMIT) bad("longer than 256 characters");
  return out;
}

std::array<uint16_t, 4> ParseVersionNumbers(const std::string& text, const std::string& option) {
  std::array<uint16_t, 4> parts{};
  size_t count = 0, at = 0;
  auto bad = [&] { Refuse(option + ": one to four numbers from 0 to 65535 joined by dots (1.2.3), not " + text); };
  while (true) {
    size_t end = text.find('.', at);
    std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // At most five digits keep stoul within its range, so the check for 65535 sees the true value.
    // The test for an empty part catches "", "1." and "1..2".
    if (part.empty() || part.size() > 5 || count == 4 || part.find_first_not_of("0123456789") != std::string::npos)
      bad();
    unsigned long value = std::stoul(part);
    if (value > 0xFFFF) bad();
    parts[count++] = static_cast<uint16_t>(value);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return parts;
}

std::string SetVersionStrings(const std::string& resource,
                              const std::vector<std::pair<const char*, std::u16string>>& strings,
                              const std::array<uint16_t, 4>* productVersion) {
  Block root = ReadBlock(resource, 0, resource.size(), 0);
  // The size must be known to be right before the product version is written at offsets 16 to 23
  // of the value.
  if (root.value.size() != FIXED_SIZE || Get32(root.value.data()) != FIXED_SIGNATURE) Broken();
  if (productVersion) {
    const auto& v = *productVersion;
    // 1.2.3 is stored as 0x00010002 and 0x00030000; the rest of the fixed part stays as it was.
    Put32(&root.value[PRODUCT_VERSION], static_cast<uint32_t>(v[0]) << 16 | v[1]);
    Put32(&root.value[PRODUCT_VERSION + 4], static_cast<uint32_t>(v[2]) << 16 | v[3]);
  }
  bool anyTable = false;
  for (Block& info : root.children) {
    if (info.key != Ascii16("StringFileInfo")) continue;
    for (Block& table : info.children) {
      anyTable = true;
      // Each table gets the same texts, whatever its language.
      for (const auto& [key, value] : strings) SetString(table, Ascii16(key), value);
    }
  }
  if (!anyTable) Refuse("the stub's version resource has no string table");
  return WriteBlock(root);
}
