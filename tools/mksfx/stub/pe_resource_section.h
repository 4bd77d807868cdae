// The resource section of a Windows program (PE file): found, and put back rebuilt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Whether the image is a Windows program: the DOS header, the PE signature and an optional
// header of the 32- or 64-bit layout.
bool IsWindowsProgram(const std::string& image);

struct ResourceSection {
  std::string bytes;        // the section's data as loaded (its virtual size)
  uint32_t rva = 0;         // where it is loaded, relative to the image base
  uint32_t fileOffset = 0;  // where its data begins in the file
};

// The section that the resource directory entry names; refuses an image without one.
ResourceSection FindResourceSection(const std::string& image);

// Replaces the resource section with make(rva), which builds the section's data for that
// address (its data entries hold addresses). The section is made the last one, so that it
// may grow: a base relocation section behind it, whose contents do not depend on where it
// lies, moves in front of it; any other section behind it is refused. The size of the
// image, of the initialised data and the two directory entries follow; the sections before
// the old resource section keep their places, in the file and in memory.
void ReplaceResourceSection(std::string& image, const std::function<std::string(uint32_t rva)>& make);
