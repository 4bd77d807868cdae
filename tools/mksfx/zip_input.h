// An existing zip archive as input: its entries, checked for what the stub can read, copied over.
#pragma once

#include <string>

#include "archive_writer.h"

// Reads the archive at path, refuses what the stub could not extract (naming the entry),
// and writes every entry through writer. Returns the archive's comment.
std::string CopyZipArchive(const std::string& path, ArchiveWriter& writer);
