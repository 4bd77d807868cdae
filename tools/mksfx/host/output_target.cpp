// RefuseUnsafeOutput and IsEarlierOutput.
#include "host/output_target.h"

#include <algorithm>

#include "zip/archive_reader.h"
#include "host/host_system.h"
#include "host/mksfx_error.h"
#include "stub/stub_image.h"
#include "zip/zip_directory.h"

namespace {

// The stubs are far smaller: their header record lies in this many first bytes.
constexpr uint64_t HEADER_SEARCH = 16 << 20;

[[noreturn]] void RefuseOutput(const std::string& output, const std::string& why) {
  throw MksfxError(EXIT_BAD_USAGE, "mksfx: " + output + ": " + why);
}

}  // namespace

bool IsEarlierOutput(const std::string& path) {
  try {
    ArchiveReader file(path);
    std::string head = file.Read(0, static_cast<size_t>(std::min(file.Size(), HEADER_SEARCH)), path);
    size_t at;
    HeaderFields fields;
    if (!FindHeaderFields(head, at, fields)) return false;
    if (fields.archiveStart < at + sizeof(SfxHeader) || fields.archiveStart > file.Size())
      return false;
    if (fields.configOffset != 0 &&
        (fields.configOffset < at + sizeof(SfxHeader) || fields.configOffset >= fields.archiveStart))
      return false;
    DirectoryPlace place = FindDirectory(file);
    if (place.shift != 0 || place.start < fields.archiveStart) return false;
    return fields.endRecordOffset == 0 || fields.endRecordOffset == place.endAt;
  } catch (const MksfxError&) {
    return false;  // not a zip archive, or not one that mksfx wrote
  }
}

void RefuseUnsafeOutput(const std::string& output, const std::vector<FileRead>& reads) {
  // The name itself, not followed: the rename replaces a link, not what it points to.
  FileStatus target;
  if (!ReadStatus(PathFromText(output), false, target)) return;
  for (const FileRead& read : reads) {
    FileStatus info;
    if (ReadStatus(PathFromText(read.path), true, info) && info.identity == target.identity)
      RefuseOutput(output, "is also " + read.role + " (" + read.path + "), which the output would replace");
  }
  if (target.kind == FileKind::FOLDER) return;  // refused as such when the output is made
  if (target.kind == FileKind::FILE && IsEarlierOutput(output)) return;
  RefuseOutput(output, "exists and is not a self-extracting file made by mksfx; remove it or name another output");
}
