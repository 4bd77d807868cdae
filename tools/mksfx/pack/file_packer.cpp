// PackFiles: walks the inputs, has every file compressed (on all cores) and writes each as an
// entry: deflated, or stored when it fits in one piece and DEFLATE would not shrink it.
//
// Every entry keeps the mode of what it was made from, as zip does on Unix ("made by"
// Unix, the mode in the high word of the external attributes), so execute bits reach the
// files that are unpacked. A symbolic link found in a packed folder is stored as a link
// (its mode, the target as its data) when the target is relative and stays inside the
// packed folder; another link that leads to something inside the packed folder is packed
// as what it points to. A link that leads out of the packed folder is refused unless
// followLinks: whoever could write into the folder (another user of a shared folder, an
// archive unpacked there) would otherwise have mksfx pack any file that the user who runs
// it can read, /etc/shadow for root. The inputs named on the command line were named by
// the user and are taken as what they point to. On Windows every link (symbolic link or
// junction) is packed as what it points to.
//
// Each file is read as the file that the walk saw (its identity is checked once it is
// open), so a link planted in its place after the walk is refused as a change.
//
// With a password every file is encrypted with AES-256 as an AE-2 entry (method 99, the
// AES record in both extra fields, CRC 0): the salt and the verifier before the data, the
// authentication code after it (aes_encryptor.h). With --zipcrypto the traditional cipher
// instead: its 12-byte encryption header ends with the high byte of the entry's CRC, so a
// file to be encrypted is read twice: once for its CRC, once to compress it; a file that
// changes in between is refused. Each plain byte p is written as p XOR DecryptByte(), then
// the keys advance with p.
#include "pack/file_packer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>

#include "crypt/crc32.h"
#include "pack/aes_encryptor.h"
#include "crypt/traditional.h"
#include "host/host_system.h"
#include "host/mksfx_error.h"
#include "pack/parallel_compress.h"
#include "cli/progress.h"
#include "zip/name_encoding.h"

namespace fs = std::filesystem;

namespace {

struct Item {
  fs::path path;
  std::string name;
  bool folder;
  FileStatus info;
  bool link = false;
  std::string target;  // of a link stored as a link
};

// True when a link's target, read in a folder that has folders folders between it and
// the packed folder, stays inside the packed folder: relative, its ".." components all at
// its start and no more of them than there are folders to climb. The stub makes a link
// on the same terms only.
bool StaysInside(const std::string& target, int folders) {
  if (target.empty() || target[0] == '/') return false;
  int ups = 0;
  bool named = false;
  for (size_t start = 0; start <= target.size();) {
    size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    std::string part = target.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part != "..") named = true;
    else if (named || ++ups > folders) return false;
  }
  return true;
}

void DosDateTime(time_t when, uint16_t& date, uint16_t& time) {
  struct tm local;
  if (!LocalTime(when, local) || local.tm_year < 80) {  // the format starts in 1980
    date = (0 << 9) | (1 << 5) | 1;
    time = 0;
    return;
  }
  if (local.tm_year > 207) {  // and ends in 2107
    local.tm_year = 207;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
  }
  date = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

bool HasHighBytes(const std::string& name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; });
}

// The file being written, and the one it replaces, are never packed, even when they lie
// inside an input folder.
using Skip = std::vector<FileIdentity>;

bool IsSkipped(const Skip& skip, const FileStatus& info) {
  return std::find(skip.begin(), skip.end(), info.identity) != skip.end();
}

// An entry's name is UTF-8 (and flagged so when it is not ASCII); on POSIX the path's own
// bytes, which are taken from nameEncoding when they are not UTF-8, on Windows its
// characters converted.
std::string NameOf(const fs::path& component, const std::optional<std::string>& nameEncoding) {
  std::u8string name = component.u8string();
  return PackedName(std::string(name.begin(), name.end()), nameEncoding);
}

// Why the status could not be read, in the words a user needs: a link whose target is
// missing says so.
[[noreturn]] void RefuseUnreadable(const fs::path& path, bool missing, const std::string& what) {
  FileStatus link;
  std::error_code error;
  if (missing && ReadStatus(path, false, link) && link.kind == FileKind::LINK)
    Refuse(PathText(path) + ": dangling symbolic link (its target " +
           PathText(fs::read_symlink(path, error)) + " does not exist)");
  Refuse(PathText(path) + ": " + what);
}

// What a walk over one input needs to know besides the item at hand.
struct WalkRules {
  const Skip& skip;
  bool followLinks;
  const std::optional<std::string>& nameEncoding;
  fs::path root;  // the input folder, its links resolved
};

// True when path (resolved) is root or lies below it.
bool IsWithin(const fs::path& path, const fs::path& root) {
  auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return rootEnd == root.end();
}

// folders: how many folders lie between the packed folder and path; -1 for an input
// named on the command line.
void AddItem(std::vector<Item>& items, const fs::path& path, const std::string& name,
             const WalkRules& rules, int folders) {
  Item item{path, name, false, {}, false, {}};
  // Inside a packed folder the status of the name itself comes first; what it says is
  // the status of the file unless it is a link.
  bool read = folders >= 0 && ReadStatus(path, false, item.info);
  if (read && item.info.kind == FileKind::LINK) {
    std::error_code error;
    fs::path target = fs::read_symlink(path, error);
    if (!error && StaysInside(target.string(), folders)) {
      item.link = true;
      item.target = target.string();
      item.info.size = item.target.size();
      items.push_back(item);
      return;
    }
    fs::path resolved = fs::canonical(path, error);
    if (!error && !rules.followLinks && !IsWithin(resolved, rules.root))
      Refuse(PathText(path) + ": symbolic link to " + PathText(target) +
             ", outside the packed folder; --follow-links packs what it points to");
  }
  bool missing = false;
  if ((!read || item.info.kind == FileKind::LINK) && !ReadStatus(path, true, item.info, &missing))
    RefuseUnreadable(path, missing, "cannot read");
  if (IsSkipped(rules.skip, item.info)) return;
  if (item.info.kind == FileKind::FOLDER) {
    item.folder = true;
    if (!item.name.empty()) {
      item.name += '/';
      items.push_back(item);
    }
    std::vector<fs::path> children;
    std::error_code error;
    for (const auto& child : fs::directory_iterator(path, error)) children.push_back(child.path());
    if (error) Refuse(PathText(path) + ": cannot list: " + error.message());
    std::sort(children.begin(), children.end());
    std::string prefix = item.name;
    for (const fs::path& child : children)
      AddItem(items, child, prefix + NameOf(child.filename(), rules.nameEncoding), rules, folders + 1);
  } else if (item.info.kind == FileKind::FILE) {
    items.push_back(item);
  } else {
    Refuse(PathText(path) + ": neither a file nor a folder");
  }
}

// The name a top-level input gives its entries: its last component, or nothing for "."
std::string TopName(const std::string& input, const std::optional<std::string>& nameEncoding) {
  fs::path normal = PathFromText(input).lexically_normal();
  std::string name = NameOf(normal.filename(), nameEncoding);
  if (name.empty() && normal.has_parent_path())
    name = NameOf(normal.parent_path().filename(), nameEncoding);
  if (name == "." || name == ".." || name == "/") return "";
  return name;
}

class Encryptor {
 public:
  explicit Encryptor(const std::string& password) : password_(password) {}

  std::string Header(uint8_t checkByte) {
    InitKeys(password_.c_str());
    std::random_device random;
    std::string header(12, '\0');
    for (int i = 0; i < 11; ++i) header[i] = static_cast<char>(random() & 0xFF);
    header[11] = static_cast<char>(checkByte);
    Encrypt(header.data(), header.size());
    return header;
  }

  void Encrypt(char* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      uint8_t plain = static_cast<uint8_t>(data[i]);
      data[i] = static_cast<char>(plain ^ DecryptByte());
      UpdateKeys(plain);
    }
  }

 private:
  std::string password_;
};

// Whether a file of size bytes might come out at 4 GiB - 1 or more, compressed or not: the
// local header must have its zip64 block from the start, as it is written before the sizes
// are known. Raw DEFLATE of data that does not compress grows by a few bytes in every 16 KiB
// at most (a stored block's header, the empty block that ends each piece); a thousandth
// and 64 KiB, with the encryption header, is more than that.
bool MayNeedZip64(uint64_t size) {
  constexpr uint64_t LIMIT = ZIP64_MARK;
  return size >= LIMIT || size + size / 1024 + 65536 + 12 >= LIMIT;
}

// Writes one file's entry from its compressed pieces, which come in the order of the items.
void PackFile(const Item& item, ZipEntry& entry, std::optional<Encryptor>& encryptor,
              AesEncryptor* aes, ArchiveWriter& writer, Progress& progress,
              ParallelCompressor& compressor) {
  CompressedPiece piece = compressor.Next();
  uint32_t expectedCrc = piece.wholeCrc;
  entry.method = piece.stored ? METHOD_STORED : METHOD_DEFLATED;
  uint32_t framing = encryptor ? 12 : 0;
  if (aes) {
    AesRecord record = AesEncryptor::Record(entry.method);
    entry.method = METHOD_AES;
    entry.versionNeeded = AES_VERSION_NEEDED;
    entry.localExtra = entry.centralExtra = AesExtraBlock(record);
    framing = record.Framing();
  }
  entry.zip64Local = MayNeedZip64(item.info.size);
  if (piece.last) {
    // All known now: the local header is written once, right. AE-2 stores no CRC.
    entry.crc = aes ? 0 : piece.crc;
    entry.uncompressedSize = piece.inputSize;
    entry.compressedSize = piece.data.size() + framing;
  }
  writer.BeginEntry(entry);
  uint64_t written = 0;
  if (encryptor || aes) {
    std::string header = aes ? aes->Start() : encryptor->Header(static_cast<uint8_t>(expectedCrc >> 24));
    writer.WriteData(header.data(), header.size());
    written += header.size();
  }
  uLong crc = crc32(0, nullptr, 0);
  uint64_t size = 0;
  for (;;) {
    if (encryptor) encryptor->Encrypt(piece.data.data(), piece.data.size());
    if (aes) aes->Encrypt(piece.data.data(), piece.data.size());
    writer.WriteData(piece.data.data(), piece.data.size());
    written += piece.data.size();
    crc = crc32_combine(crc, piece.crc, static_cast<z_off_t>(piece.inputSize));
    size += piece.inputSize;
    progress.Advance(piece.inputSize);
    if (piece.last) break;
    piece = compressor.Next();
  }
  if (aes) {
    std::string code = aes->Finish();
    writer.WriteData(code.data(), code.size());
    written += code.size();
  }

  entry.crc = aes ? 0 : static_cast<uint32_t>(crc);
  if (encryptor && entry.crc != expectedCrc)
    Refuse(PathText(item.path) + ": changed while it was being packed");
  entry.uncompressedSize = size;
  entry.compressedSize = written;
  writer.EndEntry(entry);
}

}  // namespace

void PackFiles(const std::vector<std::string>& inputs, const std::optional<std::string>& password,
               bool followLinks, const std::optional<std::string>& nameEncoding,
               bool zipCrypto, int level, const OutputFile& output, ArchiveWriter& writer) {
  Skip skip = output.OwnFiles();
  std::vector<Item> items;
  for (const std::string& input : inputs) {
    fs::path path = PathFromText(input);
    FileStatus info;
    bool missing = false;
    if (!ReadStatus(path, true, info, &missing)) RefuseUnreadable(path, missing, "no such file or folder");
    std::error_code error;
    WalkRules rules{skip, followLinks, nameEncoding, fs::canonical(path, error)};
    if (error) Refuse(input + ": cannot read: " + error.message());
    AddItem(items, path, TopName(input, nameEncoding), rules, -1);
  }
  std::set<std::string> names;
  uint64_t totalBytes = 0;
  for (const Item& item : items) {
    if (!names.insert(item.name).second) Refuse(item.name + ": given twice");
    if (item.name.empty()) Refuse(PathText(item.path) + ": has no name to store");
    if (NameTooLong(item.name))
      Refuse(item.name + ": name longer than 260 characters, which the stub cannot read");
    if (item.folder) continue;
    totalBytes += item.info.size;
  }

  std::optional<Encryptor> encryptor;
  std::optional<AesEncryptor> aes;
  if (password && zipCrypto) {
    MakeCrcTable();  // the cipher's key steps use the CRC table
    encryptor.emplace(*password);
  } else if (password) {
    aes.emplace(*password);
  }
  // Every file that PackFile writes, in the order of the loop below, so that the workers
  // compress ahead of the writing.
  std::vector<CompressSource> sources;
  for (const Item& item : items)
    if (!item.folder)
      // A link's data is its target, given from memory.
      sources.push_back({item.path, item.info.size,
                         encryptor.has_value(),
                         item.link ? std::optional<std::string>(item.target) : std::nullopt,
                         item.link ? std::nullopt : std::optional<FileIdentity>(item.info.identity),
                         std::nullopt});
  ParallelCompressor compressor(std::move(sources), CompressionWorkers(), level);
  Progress progress("packing", totalBytes);
  for (const Item& item : items) {
    ZipEntry entry;
    entry.name = item.name;
    DosDateTime(item.info.modified, entry.modDate, entry.modTime);
    if (HasHighBytes(item.name)) entry.flags |= FLAG_UTF8;
    entry.externalAttributes = item.info.mode << 16;
    if (item.folder) {
      entry.versionNeeded = 20;
      entry.externalAttributes |= 0x10;  // the MS-DOS folder attribute
      writer.BeginEntry(entry);
      writer.EndEntry(entry);
      continue;
    }
    if (password) entry.flags |= FLAG_ENCRYPTED;
    PackFile(item, entry, encryptor, aes ? &*aes : nullptr, writer, progress, compressor);
  }
  progress.Finish();
}
