// A given archive must hold exactly what zip tools list from its central directory: each
// listed entry matches the local header it points to, the entries neither overlap nor share
// a name, and no local header lies where a reader going front to back would meet it unlisted.
#pragma once

#include <vector>

#include "zip/archive_reader.h"
#include "zip/zip_directory.h"

// Reads each entry's local header and data descriptor; sets dataAt, endAt and the local
// extra field (without what the writer rewrites). Refuses a mismatch, naming the entry.
void CheckLocalHeaders(ArchiveReader& input, std::vector<ListedEntry>& entries,
                       const DirectoryPlace& place);

// Refuses entries listed twice, overlapping entries, two entries of one name and a local
// header that the directory does not list. Needs the ends set by CheckLocalHeaders.
void CheckLayout(ArchiveReader& input, const std::vector<ListedEntry>& entries,
                 const DirectoryPlace& place);
