// The author's own icon and version strings in a Windows self-extractor.
#pragma once

#include <optional>
#include <string>

#include "stub/stub_image.h"

struct Branding {
  std::optional<std::string> icon;            // an .ico file
  std::optional<std::string> product;         // ProductName and FileDescription
  std::optional<std::string> productVersion;  // ProductVersion, and the fixed product version
  std::optional<std::string> company;         // CompanyName
};

// Rewrites the resources of the stub's copy: the icon replaced by the one of the file,
// the strings set, everything else kept. Does nothing when nothing is given; refuses a
// stub that is not a Windows program (a usage mistake) and texts the version resource
// cannot hold. The stub's header record keeps its place.
void BrandStub(StubImage& stub, const Branding& branding);
