// The resource tree: each level a directory (16 bytes, then the counts of named and of
// numbered entries, then 8 bytes an entry: the key, and the offset of the next directory
// with the high bit set, or of a data entry). A key with the high bit set is the offset of
// a text (a 16-bit length and UTF-16 units). A data entry gives the data's address (not
// an offset), size and code page. Offsets count from the section's start.
//
// Written: the directories level by level, then the data entries, the key texts and the
// data, each piece of data on an 8-byte boundary.
#include "stub/resource_tree.h"

#include <map>

#include "pack/byte_order.h"
#include "host/mksfx_error.h"

namespace {

constexpr uint32_t HIGH_BIT = 0x80000000;
constexpr uint32_t DIRECTORY = 16, ENTRY = 8, DATA_ENTRY = 16;
constexpr int LEVELS = 3;
constexpr uint32_t VISIT_LIMIT = 100000;

[[noreturn]] void Broken() { Refuse("the stub's resources cannot be read"); }

struct Reader {
  const std::string& section;
  uint32_t rva;
  std::vector<Resource> found;
  uint32_t visits = 0;  // entries may share what they point to: the walk is bounded

  uint32_t At(uint32_t offset, uint32_t length) const {
    if (offset > section.size() || section.size() - offset < length) Broken();
    return offset;
  }

  ResourceKey Key(uint32_t field) const {
    ResourceKey key;
    if (!(field & HIGH_BIT)) {
      if (field > 0xFFFF) Broken();
      key.number = static_cast<uint16_t>(field);
      return key;
    }
    uint32_t at = At(field & ~HIGH_BIT, 2);
    uint16_t length = Get16(&section[at]);
    At(at + 2, length * 2u);
    for (uint16_t i = 0; i < length; ++i) key.text += static_cast<char16_t>(Get16(&section[at + 2 + i * 2]));
    if (key.text.empty()) Broken();
    return key;
  }

  void Directory(uint32_t offset, int level, Resource path) {
    if (++visits > VISIT_LIMIT) Broken();
    At(offset, DIRECTORY);
    uint32_t count = Get16(&section[offset + 12]) + Get16(&section[offset + 14]);
    At(offset + DIRECTORY, count * ENTRY);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t entry = offset + DIRECTORY + i * ENTRY;
      uint32_t key = Get32(&section[entry]), target = Get32(&section[entry + 4]);
      if (level == 0) path.type = Key(key);
      else if (level == 1) path.name = Key(key);
      else if (key & HIGH_BIT || key > 0xFFFF) Broken();
      else path.language = static_cast<uint16_t>(key);
      // Directories down to the languages, data entries below them: no deeper, no loops.
      if (bool deeper = level + 1 < LEVELS; deeper != bool(target & HIGH_BIT)) Broken();
      if (level + 1 < LEVELS) {
        Directory(target & ~HIGH_BIT, level + 1, path);
        continue;
      }
      uint32_t data = At(target, DATA_ENTRY);
      uint32_t address = Get32(&section[data]), size = Get32(&section[data + 4]);
      if (address < rva) Broken();
      path.data = section.substr(At(address - rva, size), size);
      path.codePage = Get32(&section[data + 8]);
      if (++visits > VISIT_LIMIT) Broken();
      found.push_back(path);
    }
  }
};

void Align(std::string& out, size_t boundary) { out.resize((out.size() + boundary - 1) / boundary * boundary, '\0'); }

}  // namespace

bool ResourceKey::operator<(const ResourceKey& other) const {
  if (text.empty() != other.text.empty()) return !text.empty();
  return text.empty() ? number < other.number : text < other.text;
}

std::vector<Resource> ReadResources(const std::string& section, uint32_t rva) {
  Reader reader{section, rva, {}};
  reader.Directory(0, 0, Resource{});
  return reader.found;
}

std::string WriteResources(const std::vector<Resource>& resources, uint32_t rva) {
  using Languages = std::map<uint16_t, const Resource*>;
  using Names = std::map<ResourceKey, Languages>;
  std::map<ResourceKey, Names> tree;
  for (const Resource& resource : resources)
    if (!tree[resource.type][resource.name].emplace(resource.language, &resource).second)
      Refuse("two resources of one type, name and language");

  // Sizes first: every directory, then every data entry, then the texts.
  uint32_t directories = DIRECTORY + ENTRY * static_cast<uint32_t>(tree.size());
  uint32_t leaves = 0;
  for (const auto& [type, names] : tree) {
    directories += DIRECTORY + ENTRY * static_cast<uint32_t>(names.size());
    for (const auto& [name, languages] : names) {
      directories += DIRECTORY + ENTRY * static_cast<uint32_t>(languages.size());
      leaves += static_cast<uint32_t>(languages.size());
    }
  }
  std::string out(directories + leaves * DATA_ENTRY, '\0');
  std::string texts;
  uint32_t textsAt = static_cast<uint32_t>(out.size());
  auto keyField = [&](const ResourceKey& key) -> uint32_t {
    if (key.text.empty()) return key.number;
    uint32_t at = textsAt + static_cast<uint32_t>(texts.size());
    Append16(texts, static_cast<uint16_t>(key.text.size()));
    for (char16_t unit : key.text) Append16(texts, unit);
    return at | HIGH_BIT;
  };
  uint32_t nextDirectory = 0, nextLeaf = directories;
  std::vector<std::pair<uint32_t, const Resource*>> leafEntries;
  // Each directory reserves its entries; what they point to comes later in the table.
  auto directory = [&](size_t named, size_t numbered) {
    uint32_t at = nextDirectory;
    Put16(&out[at + 12], static_cast<uint16_t>(named));
    Put16(&out[at + 14], static_cast<uint16_t>(numbered));
    nextDirectory += DIRECTORY + ENTRY * static_cast<uint32_t>(named + numbered);
    return at + DIRECTORY;
  };
  auto counts = [](const auto& map, size_t& named, size_t& numbered) {
    named = numbered = 0;
    for (const auto& item : map) (item.first.text.empty() ? numbered : named)++;
  };
  size_t named, numbered;
  counts(tree, named, numbered);
  uint32_t typeEntry = directory(named, numbered);
  // The names' directories of every type, then the languages' of every name: breadth first.
  std::vector<std::pair<uint32_t, const Names*>> nameLevels;
  for (const auto& [type, names] : tree) {
    nameLevels.push_back({typeEntry, &names});
    typeEntry += ENTRY;
  }
  std::vector<std::pair<uint32_t, const Languages*>> languageLevels;
  auto typeIt = tree.begin();
  for (auto& [entry, names] : nameLevels) {
    counts(*names, named, numbered);
    Put32(&out[entry], keyField(typeIt->first));
    Put32(&out[entry + 4], (nextDirectory) | HIGH_BIT);
    uint32_t nameEntry = directory(named, numbered);
    for (const auto& [name, languages] : *names) {
      Put32(&out[nameEntry], keyField(name));
      languageLevels.push_back({nameEntry, &languages});
      nameEntry += ENTRY;
    }
    ++typeIt;
  }
  for (auto& [entry, languages] : languageLevels) {
    Put32(&out[entry + 4], nextDirectory | HIGH_BIT);
    uint32_t languageEntry = directory(0, languages->size());
    for (const auto& [language, resource] : *languages) {
      Put32(&out[languageEntry], language);
      Put32(&out[languageEntry + 4], nextLeaf);
      leafEntries.push_back({nextLeaf, resource});
      nextLeaf += DATA_ENTRY;
      languageEntry += ENTRY;
    }
  }
  out += texts;
  for (const auto& [entry, resource] : leafEntries) {
    Align(out, 8);
    Put32(&out[entry], rva + static_cast<uint32_t>(out.size()));
    Put32(&out[entry + 4], static_cast<uint32_t>(resource->data.size()));
    Put32(&out[entry + 8], resource->codePage);
    out += resource->data;
  }
  return out;
}
