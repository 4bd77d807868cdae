// An icon file (.ico) as the resources of a Windows program: one icon image each, and the
// group that lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IconResources {
  std::vector<std::string> images;  // numbered from firstNumber on
  std::string group;                // the group directory naming them by those numbers
};

// Reads the icon file at path; refuses one that is not an icon file or does not hold
// together. Images keep their form (bitmap or PNG).
IconResources ReadIconFile(const std::string& path, uint16_t firstNumber);
