// The PE headers read and rewritten for the resource section: the file header gives the
// number of sections and the optional header's size; the optional header (32- or 64-bit,
// by its magic) the alignments, the image size and the data directories; the section
// table follows it, 40 bytes a section, in ascending order of address.
#include "stub/pe_resource_section.h"

#include <algorithm>
#include <vector>

#include "pack/byte_order.h"
#include "host/mksfx_error.h"

namespace {

constexpr uint32_t PE_OFFSET_AT = 0x3C;
constexpr uint32_t FILE_HEADER = 4, OPTIONAL_HEADER = 24;  // from the PE signature
constexpr uint32_t SECTION_HEADER = 40;
constexpr uint32_t RESOURCE_DIRECTORY = 2, CERTIFICATE_DIRECTORY = 4, RELOCATION_DIRECTORY = 5;
// Fields of the optional header.
constexpr uint32_t INITIALIZED_DATA = 8, SECTION_ALIGNMENT = 32, FILE_ALIGNMENT = 36,
                   SIZE_OF_IMAGE = 56;

struct Section {
  uint32_t headerAt;  // in the file
  uint32_t virtualSize, rva, rawSize, rawAt;
};

struct Layout {
  uint32_t optional = 0;     // offset of the optional header
  uint32_t directories = 0;  // offset of the first data directory
  uint32_t directoryCount = 0;
  uint32_t sectionAlignment = 0, fileAlignment = 0;
  std::vector<Section> sections;
};

[[noreturn]] void Unreadable(const std::string& why) {
  Refuse("the stub's Windows headers cannot be rebuilt: " + why);
}

uint32_t AlignUp(uint64_t value, uint32_t alignment) {
  uint64_t aligned = (value + alignment - 1) / alignment * alignment;
  if (aligned > 0xFFFFFFFF) Unreadable("the image grows past 4 GB");
  return static_cast<uint32_t>(aligned);
}

bool ReadLayout(const std::string& image, Layout& layout) {
  size_t size = image.size();
  if (size < PE_OFFSET_AT + 4 || image[0] != 'M' || image[1] != 'Z') return false;
  uint32_t pe = Get32(&image[PE_OFFSET_AT]);
  if (pe > size || size - pe < OPTIONAL_HEADER + 2 || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
    return false;
  uint32_t sectionCount = Get16(&image[pe + FILE_HEADER + 2]);
  uint32_t optionalSize = Get16(&image[pe + FILE_HEADER + 16]);
  layout.optional = pe + OPTIONAL_HEADER;
  uint16_t magic = Get16(&image[layout.optional]);
  uint32_t directoriesAt = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
  if (!directoriesAt || optionalSize < directoriesAt) return false;
  uint64_t sectionTable = uint64_t{layout.optional} + optionalSize;
  if (sectionTable + uint64_t{sectionCount} * SECTION_HEADER > size) return false;
  layout.directoryCount = Get32(&image[layout.optional + directoriesAt - 4]);
  layout.directories = layout.optional + directoriesAt;
  if (layout.directoryCount > (optionalSize - directoriesAt) / 8) return false;
  layout.sectionAlignment = Get32(&image[layout.optional + SECTION_ALIGNMENT]);
  layout.fileAlignment = Get32(&image[layout.optional + FILE_ALIGNMENT]);
  for (uint32_t i = 0; i < sectionCount; ++i) {
    uint32_t at = static_cast<uint32_t>(sectionTable + i * SECTION_HEADER);
    layout.sections.push_back({at, Get32(&image[at + 8]), Get32(&image[at + 12]), Get32(&image[at + 16]),
                               Get32(&image[at + 20])});
  }
  return true;
}

Layout ReadLayoutOrRefuse(const std::string& image) {
  Layout layout;
  if (!ReadLayout(image, layout)) Unreadable("not a Windows program");
  if (layout.sectionAlignment == 0 || layout.fileAlignment == 0) Unreadable("no alignment");
  return layout;
}

// The directory entry: its address and size.
std::pair<uint32_t, uint32_t> Directory(const std::string& image, const Layout& layout, uint32_t index) {
  if (index >= layout.directoryCount) return {0, 0};
  return {Get32(&image[layout.directories + index * 8]), Get32(&image[layout.directories + index * 8 + 4])};
}

size_t ResourceSectionIndex(const std::string& image, const Layout& layout) {
  uint32_t rva = Directory(image, layout, RESOURCE_DIRECTORY).first;
  for (size_t i = 0; i < layout.sections.size(); ++i)
    if (rva && layout.sections[i].rva == rva) return i;
  Refuse("the stub has no resource section of its own");
}

}  // namespace

bool IsWindowsProgram(const std::string& image) {
  Layout layout;
  return ReadLayout(image, layout);
}

ResourceSection FindResourceSection(const std::string& image) {
  Layout layout = ReadLayoutOrRefuse(image);
  const Section& section = layout.sections[ResourceSectionIndex(image, layout)];
  if (section.rawAt > image.size() || image.size() - section.rawAt < section.rawSize)
    Unreadable("the resource section lies beyond the end of the file");
  ResourceSection found;
  found.bytes = image.substr(section.rawAt, std::min(section.rawSize, section.virtualSize));
  found.bytes.resize(section.virtualSize, '\0');
  found.rva = section.rva;
  found.fileOffset = section.rawAt;
  return found;
}

void ReplaceResourceSection(std::string& image, const std::function<std::string(uint32_t rva)>& make) {
  Layout layout = ReadLayoutOrRefuse(image);
  size_t index = ResourceSectionIndex(image, layout);
  uint32_t relocations = Directory(image, layout, RELOCATION_DIRECTORY).first;
  // What the new tail of the file is made of: the sections behind the resources first.
  std::vector<Section> behind(layout.sections.begin() + index + 1, layout.sections.end());
  for (const Section& section : behind)
    if (section.rva != relocations) Unreadable("a section other than the relocations follows the resources");
  Section resources = layout.sections[index];
  uint64_t fileEnd = resources.rawAt;
  for (const Section& section : layout.sections) {
    if (section.rawSize == 0) continue;
    if (section.rawAt > image.size() || image.size() - section.rawAt < section.rawSize)
      Unreadable("a section lies beyond the end of the file");
    fileEnd = std::max<uint64_t>(fileEnd, uint64_t{section.rawAt} + section.rawSize);
  }
  if (fileEnd != image.size()) Unreadable("data follows the last section");
  // No directory but these two may point into the part that moves.
  for (uint32_t d = 0; d < layout.directoryCount; ++d) {
    auto [rva, size] = Directory(image, layout, d);
    if (d == RESOURCE_DIRECTORY || d == RELOCATION_DIRECTORY || d == CERTIFICATE_DIRECTORY || !size) continue;
    if (rva >= resources.rva) Unreadable("a data directory points into the resources or behind them");
  }

  std::string tail;
  uint32_t rva = resources.rva;
  uint32_t fileAt = resources.rawAt;
  for (Section& section : behind) {
    tail += image.substr(section.rawAt, section.rawSize);
    section.rva = rva;
    section.rawAt = section.rawSize ? fileAt : 0;
    fileAt += section.rawSize;
    rva = AlignUp(uint64_t{rva} + std::max(section.virtualSize, section.rawSize), layout.sectionAlignment);
  }
  std::string data = make(rva);
  uint32_t oldRawSize = resources.rawSize;
  resources.rva = rva;
  resources.rawAt = fileAt;
  resources.virtualSize = static_cast<uint32_t>(data.size());
  resources.rawSize = AlignUp(data.size(), layout.fileAlignment);
  data.resize(resources.rawSize, '\0');
  tail += data;

  // The section table in address order: the moved sections, then the resources.
  std::vector<Section> order = behind;
  order.push_back(resources);
  uint32_t headerAt = layout.sections[index].headerAt;
  std::string headers;
  for (const Section& section : order) {
    std::string header = image.substr(section.headerAt, SECTION_HEADER);
    Put32(&header[8], section.virtualSize);
    Put32(&header[12], section.rva);
    Put32(&header[16], section.rawSize);
    Put32(&header[20], section.rawAt);
    headers += header;
  }
  image.replace(headerAt, headers.size(), headers);
  if (!behind.empty()) Put32(&image[layout.directories + RELOCATION_DIRECTORY * 8], behind.front().rva);
  Put32(&image[layout.directories + RESOURCE_DIRECTORY * 8], resources.rva);
  Put32(&image[layout.directories + RESOURCE_DIRECTORY * 8 + 4], resources.virtualSize);
  Put32(&image[layout.optional + SIZE_OF_IMAGE],
        AlignUp(uint64_t{resources.rva} + resources.virtualSize, layout.sectionAlignment));
  uint32_t initialized = Get32(&image[layout.optional + INITIALIZED_DATA]);
  Put32(&image[layout.optional + INITIALIZED_DATA], initialized - oldRawSize + resources.rawSize);
  image.resize(layout.sections[index].rawAt);
  image += tail;
}
