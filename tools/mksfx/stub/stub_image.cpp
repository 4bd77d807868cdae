// Stub loading, the configuration block and the header patch with the stub's CRC written last.
#include "stub/stub_image.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pack/byte_order.h"
#include "host/host_system.h"
#include "host/mksfx_error.h"
#include "startup/signed_image.h"

namespace {

// Field offsets inside the header record.
constexpr size_t STUB_CRC = offsetof(SfxHeader, stubCrc);
constexpr size_t ARCHIVE_START = offsetof(SfxHeader, archiveStart);
constexpr size_t CONFIG_OFFSET = offsetof(SfxHeader, configOffset);
constexpr size_t END_RECORD = offsetof(SfxHeader, endRecordOffset);
constexpr size_t TOTAL_SIZE = offsetof(SfxHeader, totalSize);
constexpr size_t FLAGS_A = offsetof(SfxHeader, flagsA);
constexpr size_t FLAGS_B = offsetof(SfxHeader, flagsB);

// The text is only pointed at, so a Field must not outlive the caller's strings.
struct Field {
  const char* option;
  const std::string* text;
  size_t limit;  // characters
};

}  // namespace

// When this returns false the fields are untouched, and at is either npos or the place of a
// signature too near the end for a whole header.
bool FindHeaderFields(const std::string& bytes, size_t& at, HeaderFields& fields) {
  at = bytes.find(std::string(reinterpret_cast<const char*>(SFX_SIGNATURE), SFX_SIGNATURE_SIZE));
  if (at == std::string::npos || at + sizeof(SfxHeader) > bytes.size()) return false;
  const char* header = bytes.data() + at;
  fields.archiveStart = Get32(header + ARCHIVE_START);
  fields.configOffset = Get32(header + CONFIG_OFFSET);
  fields.endRecordOffset = Get32(header + END_RECORD);
  fields.totalSize = Get32(header + TOTAL_SIZE);
  const uint8_t* wide = reinterpret_cast<const uint8_t*>(header + SFX_WIDE_AT);
  // The whole spare area must lie inside bytes before HasWideFields looks at it; a header too
  // close to the end is read without an extension.
  if (at + SFX_WIDE_AT + SFX_HEADER_SPARE <= bytes.size() && HasWideFields(wide)) {
    // Each field is replaced only if it holds the mark. An end record at 0xFFFFFFF0 is taken from
    // its 32-bit field, while a total size of 0x100000006 beside it comes from the extension.
    if (fields.endRecordOffset == WIDE_FIELD_MARK)
      fields.endRecordOffset = Get64(wide + offsetof(SfxWideFields, endRecordOffset));
    if (fields.totalSize == WIDE_FIELD_MARK) fields.totalSize = Get64(wide + offsetof(SfxWideFields, totalSize));
  }
  fields.flagsA = static_cast<uint8_t>(header[FLAGS_A]);
  fields.flagsB = static_cast<uint8_t>(header[FLAGS_B]);
  return true;
}

// PatchHeader writes through headerAt without checking the record's bounds again, so the test made
// here is its precondition.
StubImage LoadStub(const std::string& path) {
  std::ifstream in(PathFromText(path), std::ios::binary);
  if (!in) Refuse(path + ": cannot open the stub");
  StubImage stub;
  stub.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) Refuse(path + ": cannot read the stub");
  size_t at = stub.bytes.find(
      std::string(reinterpret_cast<const char*>(SFX_SIGNATURE), SFX_SIGNATURE_SIZE));
  if (at == std::string::npos || at + sizeof(SfxHeader) > stub.bytes.size())
    Refuse(path + ": not a stub (no header record)");
  stub.headerAt = at;
  // A signature covers the file as it stands and its certificate goes at the end; one in
  // the stub would end up in the middle of the self-extractor, before the archive.
  SignedFields signedFields = FindSignedFields(reinterpret_cast<const uint8_t*>(stub.bytes.data()),
                                               static_cast<uint32_t>(stub.bytes.size()));
  // An offset of zero means that there is no such entry to compare. The 8 bytes are all zero until
  // a certificate is attached, so one non-zero byte is enough to refuse.
  if (signedFields.certificateAt &&
      stub.bytes.compare(signedFields.certificateAt, 8, std::string(8, '\0')) != 0)
    Refuse(path + ": the stub is signed; sign the self-extracting file that mksfx makes instead");
  return stub;
}

std::string MakeConfigBlock(const std::string& folder, const std::string& command,
                            const std::string& intro) {
  const Field fields[] = {{"--folder", &folder, CONFIG_FOLDER_LIMIT},
                          {"--run", &command, CONFIG_COMMAND_LIMIT},
                          {"--intro", &intro, CONFIG_INTRO_LIMIT}};
  for (const Field& field : fields) {
    if (field.text->size() > field.limit)
      Refuse(std::string(field.option) + ": longer than " + std::to_string(field.limit) +
             " characters");
    // The strings are told apart by their NULs alone; one inside a text would shift everything
    // after it by a place.
    if (field.text->find('\0') != std::string::npos)
      Refuse(std::string(field.option) + ": contains a NUL");
  }
  // With nothing to store there is no block, and PatchHeader then takes the CRC over the stub
  // alone.
  if (folder.empty() && command.empty() && intro.empty()) return "";

  // For folder "a", command "b" and intro "c" this is a, NUL, b, NUL, NUL, c, NUL: 7 bytes. The
  // empty third string keeps the intro in fourth place, so it has to stay.
  std::string strings = folder + '\0' + command + '\0' + '\0' + intro + '\0';
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    Refuse("zlib cannot start");
  // deflateBound gives the worst case for this input, so one call with Z_FINISH has room to
  // complete and no output loop is needed.
  std::string block(deflateBound(&z, strings.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(strings.data());
  z.avail_in = static_cast<uInt>(strings.size());
  z.next_out = reinterpret_cast<Bytef*>(block.data());
  z.avail_out = static_cast<uInt>(block.size());
  int result = deflate(&z, Z_FINISH);
  block.resize(z.total_out);
  // Runs before the result is looked at, so that a refusal does not leave zlib's state allocated.
  deflateEnd(&z);
  if (result != Z_STREAM_END) Refuse("the configuration cannot be compressed");
  if (block.size() > CONFIG_LIMIT)
    Refuse("configuration: compresses to " + std::to_string(block.size()) +
           " bytes, more than the " + std::to_string(CONFIG_LIMIT) + " the stub reads");
  return block;
}

void PatchHeader(StubImage& stub, const std::string& configBlock, const HeaderFields& fields,
                 bool withCrc) {
  char* header = stub.bytes.data() + stub.headerAt;
  // Cleared first because the CRC is taken over a copy that includes this field; an old value in
  // it would change the result.
  Put32(header + STUB_CRC, 0);
  Put32(header + ARCHIVE_START, fields.archiveStart);
  Put32(header + CONFIG_OFFSET, fields.configOffset);
  // Values of 4 GiB - 1 or more go into the extension, their fields at the mark; without
  // such a value the spare bytes stay as the stub has them (zero), as in every older file.
  bool wide = fields.endRecordOffset >= WIDE_FIELD_MARK || fields.totalSize >= WIDE_FIELD_MARK;
  // A value equal to the mark has to go wide too, since a reader would take it for the mark:
  // 0xFFFFFFFE is stored as it is, 0xFFFFFFFF and 0x100000000 both become the mark.
  auto narrow = [wide](uint64_t value) {
    return wide && value >= WIDE_FIELD_MARK ? WIDE_FIELD_MARK : static_cast<uint32_t>(value);
  };
  Put32(header + END_RECORD, narrow(fields.endRecordOffset));
  Put32(header + TOTAL_SIZE, narrow(fields.totalSize));
  if (wide) {
    if (stub.headerAt + SFX_WIDE_AT + SFX_HEADER_SPARE > stub.bytes.size())
      Refuse("the stub has no room behind its header for the 64-bit values this archive needs");
    char* extension = header + SFX_WIDE_AT;
    for (size_t i = 0; i < sizeof SFX_WIDE_TAG; ++i) extension[i] = static_cast<char>(SFX_WIDE_TAG[i]);
    extension[offsetof(SfxWideFields, version)] = static_cast<char>(SFX_WIDE_VERSION);
    Put32(extension + offsetof(SfxWideFields, reserved), 0);
    // Both values are written even when only one is too large; FindHeaderFields uses just those
    // whose fields hold the mark.
    Put64(extension + offsetof(SfxWideFields, endRecordOffset), fields.endRecordOffset);
    Put64(extension + offsetof(SfxWideFields, totalSize), fields.totalSize);
  }
  header[FLAGS_A] = static_cast<char>(fields.flagsA);
  header[FLAGS_B] = static_cast<char>(fields.flagsB);
  if (!withCrc) return;
  // The CRC covers every byte before the archive: the stub and the block behind it.
  // The header fields that signing rewrites count as zero, as the stub counts them.
  std::string image = stub.bytes;
  // The zeroing below is done in the copy, so the stub that gets written keeps its own checksum
  // and certificate bytes.
  SignedFields signedFields = FindSignedFields(reinterpret_cast<const uint8_t*>(image.data()),
                                               static_cast<uint32_t>(image.size()));
  if (signedFields.checksumAt) image.replace(signedFields.checksumAt, 4, 4, '\0');
  if (signedFields.certificateAt) image.replace(signedFields.certificateAt, 8, 8, '\0');
  uLong crc = crc32(0, nullptr, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(image.data()), static_cast<uInt>(image.size()));
  // Carrying crc on from the stub gives the CRC of both as one run of bytes, so the block has to
  // follow the stub directly. An empty block leaves it unchanged.
  crc = crc32(crc, reinterpret_cast<const Bytef*>(configBlock.data()), static_cast<uInt>(configBlock.size()));
  // This goes into the stub, not the copy. A header field changed after this point would make the
  // CRC wrong.
  Put32(header + STUB_CRC, static_cast<uint32_t>(crc));
}

std::string FindStub(const char* argv0, const std::string& name) {
  std::error_code error;
  std::filesystem::path folder = OwnProgramPath(argv0).parent_path();
  // For mksfx in /opt/x/bin the second place is /opt/x/lib/ferrox. lexically_normal drops the ".."
  // by text alone, without looking at the disk.
  const std::filesystem::path places[] = {folder / name,
                                          (folder / ".." / "lib" / "ferrox" / name).lexically_normal()};
  // With an error code passed in, a place that is absent or cannot be examined counts as no file
  // instead of throwing, and the search goes on.
  for (const auto& place : places)
    if (std::filesystem::is_regular_file(place, error)) return PathText(place);
  Refuse("no " + name + " beside mksfx (" + PathText(places[0]) + ") nor in " +
         PathText(places[1].parent_path()) + "; name one with --stub");
}

