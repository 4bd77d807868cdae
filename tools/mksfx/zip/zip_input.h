// An existing zip archive as input: its entries, checked for what the stub can read, copied over.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zip/archive_reader.h"
#include "pack/archive_writer.h"
#include "zip/zip_directory.h"

struct GivenArchive {
  ArchiveReader input;
  DirectoryPlace place;
  std::vector<ListedEntry> entries;
};

// Reads the archive at path and refuses what the stub could not extract and an archive
// that does not add up (naming the entry). With decode, every entry is decoded whole, on
// the compressor's workers, and the first damaged one in the order of the directory is
// refused; an encrypted entry is decoded only when password is given (one that it does not
// open is refused), otherwise its headers are all that is checked.
// Names are settled first (see SettleNames), with nameEncoding the code page of the others.
GivenArchive ReadZipArchive(const std::string& path, bool decode,
                            const std::optional<std::string>& password,
                            const std::optional<std::string>& nameEncoding = std::nullopt);

// Writes every entry through writer, in the order of the central directory, with classic
// records only. Returns the archive's comment.
std::string CopyZipArchive(GivenArchive& archive, ArchiveWriter& writer);
