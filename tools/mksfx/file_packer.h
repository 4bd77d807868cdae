// Files and folders as input: packed into the archive with raw DEFLATE, optionally encrypted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive_writer.h"

// A folder's entries are named from the folder itself on ("docs/a.txt" for the input
// "some/docs"); a file is named by its file name. Folders get entries of their own.
// The output file itself is left out. With a password the files are encrypted with AES-256
// (AE-2 entries), or with the traditional cipher when zipCrypto.
void PackFiles(const std::vector<std::string>& inputs, const std::optional<std::string>& password,
               bool zipCrypto, const OutputFile& output, ArchiveWriter& writer);
