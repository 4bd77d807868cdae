// An existing zip archive as input: its entries, checked for what the stub can read, copied over.
#pragma once

#include <string>

#include "archive_writer.h"

// Reads the archive at path, refuses what the stub could not extract and an archive that
// does not add up (naming the entry), and writes every entry through writer, in the order
// of the central directory, with classic records only. Returns the archive's comment.
std::string CopyZipArchive(const std::string& path, ArchiveWriter& writer);
