// An icon file: a 6-byte head (0, type 1, count), a 16-byte entry per image (width,
// height, colours, 0, planes, bits per pixel, size, offset in the file), then the images,
// each a bitmap (BITMAPINFOHEADER, colours, mask) or a PNG file. In a program the images
// are resources of their own and the group keeps the entries, 14 bytes each: the offset
// becomes the 16-bit number of the image's resource.
#include "stub/icon_file.h"

#include <fstream>
#include <iterator>

#include "pack/byte_order.h"
#include "host/host_system.h"
#include "host/mksfx_error.h"

namespace {

constexpr size_t HEAD = 6, FILE_ENTRY = 16;
constexpr size_t SIZE_LIMIT = 4 << 20;  // more than any icon needs; the stub carries it
const char PNG_SIGNATURE[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
constexpr uint32_t BITMAP_HEADER = 40;
constexpr uint16_t IMAGE_LIMIT = 256;

}  // namespace

IconResources ReadIconFile(const std::string& path, uint16_t firstNumber) {
  std::ifstream in(PathFromText(path), std::ios::binary);
  if (!in) Refuse("--icon " + path + ": cannot open it");
  std::string file;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount()) {
    file.append(buffer, static_cast<size_t>(in.gcount()));
    if (file.size() > SIZE_LIMIT) Refuse("--icon " + path + ": larger than 4 MB");
  }
  if (in.bad()) Refuse("--icon " + path + ": cannot read it");
  auto notIcon = [&](const std::string& why) { Refuse("--icon " + path + ": not an icon file (" + why + ")"); };
  if (file.size() < HEAD || Get16(&file[0]) != 0 || Get16(&file[2]) != 1) notIcon("no icon file header");
  uint16_t count = Get16(&file[4]);
  if (count == 0 || count > IMAGE_LIMIT) notIcon(count ? "more than 256 images" : "no images");
  if (file.size() < HEAD + count * FILE_ENTRY) notIcon("its directory is cut short");

  IconResources icon;
  Append16(icon.group, 0);
  Append16(icon.group, 1);
  Append16(icon.group, count);
  for (uint16_t i = 0; i < count; ++i) {
    const char* entry = &file[HEAD + i * FILE_ENTRY];
    uint32_t size = Get32(entry + 8), offset = Get32(entry + 12);
    if (offset > file.size() || file.size() - offset < size) notIcon("image " + std::to_string(i + 1) + " lies beyond its end");
    std::string image = file.substr(offset, size);
    bool png = image.compare(0, 8, std::string(PNG_SIGNATURE, 8)) == 0;
    bool bitmap = image.size() >= BITMAP_HEADER && Get32(image.data()) >= BITMAP_HEADER && Get32(image.data()) <= size;
    if (!png && !bitmap) notIcon("image " + std::to_string(i + 1) + " is neither a bitmap nor PNG");
    uint16_t planes = Get16(entry + 4), bits = Get16(entry + 6);
    // Some tools leave planes and depth 0; the system picks an image by them.
    if (bitmap && bits == 0) bits = Get16(image.data() + 14);
    if (planes == 0) planes = 1;
    icon.group.append(entry, 4);  // width, height, colours, reserved
    Append16(icon.group, planes);
    Append16(icon.group, bits);
    Append32(icon.group, size);
    Append16(icon.group, static_cast<uint16_t>(firstNumber + i));
    icon.images.push_back(std::move(image));
  }
  return icon;
}
