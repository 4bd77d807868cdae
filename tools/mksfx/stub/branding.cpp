// BrandStub: the resources read from the stub's resource section, changed, and written
// back as its new last section (pe_resource_section.h).
#include "stub/branding.h"

#include <algorithm>
#include <vector>

#include "stub/icon_file.h"
#include "host/mksfx_error.h"
#include "stub/pe_resource_section.h"
#include "stub/resource_tree.h"
#include "stub/version_info.h"

namespace {

constexpr uint16_t DEFAULT_LANGUAGE = 0x409;  // US English, as the stub's own resources

void ReplaceIcon(std::vector<Resource>& resources, const std::string& path) {
  Resource group;
  group.type.number = RESOURCE_GROUP_ICON;
  group.name.number = 1;
  group.language = resources.empty() ? DEFAULT_LANGUAGE : resources.front().language;
  // The first group is the program's icon: the new one takes its name and language.
  for (const Resource& resource : resources) {
    if (resource.type == group.type) {
      group.name = resource.name;
      group.language = resource.language;
      break;
    }
  }
  resources.erase(std::remove_if(resources.begin(), resources.end(),
                                 [](const Resource& r) {
                                   return r.type.text.empty() && (r.type.number == RESOURCE_ICON ||
                                                                  r.type.number == RESOURCE_GROUP_ICON);
                                 }),
                  resources.end());
  IconResources icon = ReadIconFile(path, 1);
  for (size_t i = 0; i < icon.images.size(); ++i) {
    Resource image;
    image.type.number = RESOURCE_ICON;
    image.name.number = static_cast<uint16_t>(1 + i);
    image.language = group.language;
    image.data = std::move(icon.images[i]);
    resources.push_back(std::move(image));
  }
  group.data = std::move(icon.group);
  resources.push_back(std::move(group));
}

}  // namespace

void BrandStub(StubImage& stub, const Branding& branding) {
  const char* given = branding.icon ? "--icon"
                      : branding.product ? "--product"
                      : branding.productVersion ? "--product-version"
                      : branding.company ? "--company" : nullptr;
  if (!given) return;
  if (!IsWindowsProgram(stub.bytes))
    throw MksfxError(EXIT_BAD_USAGE, std::string("mksfx: ") + given +
                                         " brands a Windows program, and the stub is not one (add --windows)");

  // The texts are checked before anything is read.
  std::vector<std::pair<const char*, std::u16string>> strings;
  if (branding.product) {
    std::u16string product = VersionText(*branding.product, "--product");
    strings.push_back({"ProductName", product});
    strings.push_back({"FileDescription", product});
  }
  std::array<uint16_t, 4> numbers{};
  if (branding.productVersion) {
    numbers = ParseVersionNumbers(*branding.productVersion, "--product-version");
    strings.push_back({"ProductVersion", VersionText(*branding.productVersion, "--product-version")});
  }
  if (branding.company) strings.push_back({"CompanyName", VersionText(*branding.company, "--company")});

  ResourceSection section = FindResourceSection(stub.bytes);
  if (stub.headerAt >= section.fileOffset) Refuse("the stub's header record lies in its resources");
  std::vector<Resource> resources = ReadResources(section.bytes, section.rva);
  if (branding.icon) ReplaceIcon(resources, *branding.icon);
  if (!strings.empty() || branding.productVersion) {
    bool found = false;
    for (Resource& resource : resources) {
      if (resource.type.text.empty() && resource.type.number == RESOURCE_VERSION) {
        resource.data = SetVersionStrings(resource.data, strings, branding.productVersion ? &numbers : nullptr);
        found = true;
      }
    }
    if (!found) Refuse("the stub has no version resource");
  }
  ReplaceResourceSection(stub.bytes, [&](uint32_t rva) { return WriteResources(resources, rva); });
}
