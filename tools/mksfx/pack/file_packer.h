// Files and folders as input: packed into the archive with raw DEFLATE, optionally encrypted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pack/archive_writer.h"

// A folder's entries are named from the folder itself on ("docs/a.txt" for the input
// "some/docs"); a file is named by its file name. Folders get entries of their own.
// The output file itself is left out. A link inside a packed folder that leads out of it is
// refused, unless followLinks: then what it points to is packed. A name that is not UTF-8
// is taken from the code page nameEncoding, or refused without it. With a password the
// files are encrypted with AES-256 (AE-2 entries), or with the traditional cipher when zipCrypto. level is the
// compression level (piece_deflater.h).
void PackFiles(const std::vector<std::string>& inputs, const std::optional<std::string>& password,
               bool followLinks, const std::optional<std::string>& nameEncoding,
               bool zipCrypto, int level, const OutputFile& output, ArchiveWriter& writer);
