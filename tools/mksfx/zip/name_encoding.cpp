// ReadAsUtf8, SettleNames, PackedName: see name_encoding.h.
#include "zip/name_encoding.h"

#include <algorithm>
#include <cstdio>

#include "host/host_system.h"
#include "host/mksfx_error.h"
#include "zip/zip_extra_field.h"

namespace {


// Decides which entry names are UTF-8 and brings others into that form. SettleNames works on
// entries already listed, setting the flag and converting where a code page is given; PackedName
// handles a single name and refuses one that it cannot settle. Refusals pass names through
// ShownName, because their bytes may not be printable.
bool HasHighBytes(const std::string& name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; });
}

}  // namespace

bool ReadAsUtf8(uint16_t versionMadeBy, const std::string& name) {
  // The high byte names the system: 0x031E gives 3. A plain ASCII name yields false, since it
  // needs no flag to be read correctly.
  uint8_t system = static_cast<uint8_t>(versionMadeBy >> 8);
  return (system == MADE_ON_UNIX || system == MADE_ON_MACOS) && HasHighBytes(name) && IsUtf8(name);
}

void SettleNames(std::vector<ListedEntry>& entries, const std::optional<std::string>& codePage) {
  for (ListedEntry& listed : entries) {
    ZipEntry& entry = listed.entry;
    if (entry.flags & FLAG_UTF8) continue;
    if (ReadAsUtf8(entry.versionMadeBy, entry.name)) {
      entry.flags |= FLAG_UTF8;
    } else if (codePage && HasHighBytes(entry.name)) {
      std::optional<std::string> name = CodePageToUtf8(*codePage, entry.name);
      if (!name) Refuse(ShownName(entry.name) + ": not a name in code page " + *codePage);
      entry.name = *name;
      entry.flags |= FLAG_UTF8;
    }
  }
}

std::string PackedName(const std::string& bytes, const std::optional<std::string>& codePage) {
  if (IsUtf8(bytes)) return bytes;
  if (!codePage)
    Refuse(ShownName(bytes) + ": name not in UTF-8; --name-encoding CP stores it converted "
                              "from its code page CP");
  std::optional<std::string> name = CodePageToUtf8(*codePage, bytes);
  if (!name) Refuse(ShownName(bytes) + ": not a name in code page " + *codePage);
  return *name;
}

bool IsKnownCodePage(const std::string& codePage) {
  // Converting one letter is enough to find out whether the system has the code page.
  return CodePageToUtf8(codePage, "a").has_value();
}

std::string ShownName(const std::string& bytes) {
  std::string shown;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      // Backslash, x, two digits and the NUL make 5: byte 0xE9 is shown as \xE9.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}
