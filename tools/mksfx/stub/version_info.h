// The version resource of a Windows program, its strings and its product version set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// "1.2.3" as the four 16-bit parts of a fixed version (missing parts 0); refuses anything
// but one to four numbers from 0 to 65535 joined by dots.
std::array<uint16_t, 4> ParseVersionNumbers(const std::string& text, const std::string& option);

// A text of the version resource from UTF-8; refuses a malformed text, an empty one, one
// with control characters and one longer than 256 UTF-16 units, naming the option.
std::u16string VersionText(const std::string& text, const std::string& option);

// Sets each (key, value) in every string table of the resource, adding a key that a
// table lacks, and the product version of the fixed part when productVersion is given.
// Refuses a resource without a fixed part or string tables.
std::string SetVersionStrings(const std::string& resource,
                              const std::vector<std::pair<const char*, std::u16string>>& strings,
                              const std::array<uint16_t, 4>* productVersion);
