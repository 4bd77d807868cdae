// Entry names in the form the stub reads them: UTF-8 with the flag where the name is UTF-8.
//
// The stub reads a name as UTF-8 when bit 11 says so, or when the entry was made on Unix
// or macOS and its name is valid UTF-8 beyond ASCII (what Info-ZIP and macOS write);
// every other name in the OEM code page of the system it runs on. mksfx flags the second
// kind, so that every tool reads them alike, and with a code page given (--name-encoding)
// turns the rest from that code page into flagged UTF-8: only the archive's author knows
// which code page its names are in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zip/zip_directory.h"

// True when an entry made by versionMadeBy, without the UTF-8 flag, has a name that the
// stub reads as UTF-8.
bool ReadAsUtf8(uint16_t versionMadeBy, const std::string& name);

// Flags the names of a given archive's entries that are UTF-8 without saying so; with
// codePage, turns every other unflagged name beyond ASCII from it into flagged UTF-8. A
// name that is not one of codePage is refused, naming it.
void SettleNames(std::vector<ListedEntry>& entries, const std::optional<std::string>& codePage);

// The name of a packed file or folder (one component, the system's bytes) as UTF-8: as it
// is when it is valid UTF-8, else from codePage. Without codePage such a name is refused.
std::string PackedName(const std::string& bytes, const std::optional<std::string>& codePage);

// Refuses a code page that the system cannot convert from, for the usage message.
bool IsKnownCodePage(const std::string& codePage);

// bytes for a message: bytes beyond ASCII and controls as \xHH.
std::string ShownName(const std::string& bytes);
