// The resources of a Windows program as a list, read from and written as the three-level
// tree of the resource section (type, name, language).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A type or a name: a number, or a text when text is not empty.
struct ResourceKey {
  uint16_t number = 0;
  std::u16string text;
  bool operator<(const ResourceKey& other) const;  // texts first, as the tree keeps them
  bool operator==(const ResourceKey& other) const { return number == other.number && text == other.text; }
};

constexpr uint16_t RESOURCE_ICON = 3, RESOURCE_GROUP_ICON = 14, RESOURCE_VERSION = 16;

struct Resource {
  ResourceKey type, name;
  uint16_t language = 0;
  uint32_t codePage = 0;
  std::string data;
};

// The resources of a section loaded at rva; refuses a tree that does not hold together.
std::vector<Resource> ReadResources(const std::string& section, uint32_t rva);

// The section for these resources, to be loaded at rva. Two resources of one type, name
// and language are refused.
std::string WriteResources(const std::vector<Resource>& resources, uint32_t rva);
