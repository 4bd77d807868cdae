// PackFiles: walks the inputs, has every file compressed (on all cores) and writes each as an
// entry.
//
// An encrypted entry's 12-byte encryption header ends with the high byte of the entry's
// CRC, so a file to be encrypted is read twice: once for its CRC, once to compress it; a
// file that changes in between is refused. Encryption is the traditional cipher: each
// plain byte p is written as p XOR DecryptByte(), then the keys advance with p.
#include "file_packer.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>

#include "crypt/crc32.h"
#include "crypt/traditional.h"
#include "mksfx_error.h"
#include "parallel_compress.h"
#include "progress.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t METHOD_DEFLATED = 8;

struct Item {
  fs::path path;
  std::string name;
  bool folder;
  struct stat info;
};

void DosDateTime(time_t when, uint16_t& date, uint16_t& time) {
  struct tm local;
  localtime_r(&when, &local);
  if (local.tm_year < 80) {  // the format starts in 1980
    date = (0 << 9) | (1 << 5) | 1;
    time = 0;
    return;
  }
  if (local.tm_year > 207) local = tm{59, 59, 23, 31, 11, 207, 0, 0, 0, 0, nullptr};
  date = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

bool HasHighBytes(const std::string& name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return (c & 0x80) != 0; });
}

// The file being written is never packed, even when it lies inside an input folder.
struct Skip {
  dev_t device;
  ino_t inode;
};

void AddItem(std::vector<Item>& items, const fs::path& path, const std::string& name,
             const Skip& skip) {
  Item item{path, name, false, {}};
  if (stat(path.c_str(), &item.info) != 0) Refuse(path.string() + ": cannot read");
  if (item.info.st_dev == skip.device && item.info.st_ino == skip.inode) return;
  if (S_ISDIR(item.info.st_mode)) {
    item.folder = true;
    if (!item.name.empty()) {
      item.name += '/';
      items.push_back(item);
    }
    std::vector<fs::path> children;
    std::error_code error;
    for (const auto& child : fs::directory_iterator(path, error)) children.push_back(child.path());
    if (error) Refuse(path.string() + ": cannot list: " + error.message());
    std::sort(children.begin(), children.end());
    std::string prefix = item.name;
    for (const fs::path& child : children)
      AddItem(items, child, prefix + child.filename().string(), skip);
  } else if (S_ISREG(item.info.st_mode)) {
    items.push_back(item);
  } else {
    Refuse(path.string() + ": neither a file nor a folder");
  }
}

// The name a top-level input gives its entries: its last component, or nothing for "."
std::string TopName(const std::string& input) {
  fs::path normal = fs::path(input).lexically_normal();
  std::string name = normal.filename().string();
  if (name.empty() && normal.has_parent_path()) name = normal.parent_path().filename().string();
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

// Writes one file's entry from its compressed pieces, which come in the order of the items.
void PackFile(const Item& item, ZipEntry& entry, std::optional<Encryptor>& encryptor,
              ArchiveWriter& writer, Progress& progress, ParallelCompressor& compressor) {
  CompressedPiece piece = compressor.Next();
  uint32_t expectedCrc = piece.wholeCrc;
  entry.method = METHOD_DEFLATED;
  if (piece.last && piece.data.size() <= 0xFFFFFFFF - 12) {
    // All known now: the local header is written once, right.
    entry.crc = piece.crc;
    entry.uncompressedSize = static_cast<uint32_t>(piece.inputSize);
    entry.compressedSize = static_cast<uint32_t>(piece.data.size() + (encryptor ? 12 : 0));
  }
  writer.BeginEntry(entry);
  uint64_t written = 0;
  if (encryptor) {
    std::string header = encryptor->Header(static_cast<uint8_t>(expectedCrc >> 24));
    writer.WriteData(header.data(), header.size());
    written += header.size();
  }
  uLong crc = crc32(0, nullptr, 0);
  uint64_t size = 0;
  for (;;) {
    if (encryptor) encryptor->Encrypt(piece.data.data(), piece.data.size());
    writer.WriteData(piece.data.data(), piece.data.size());
    written += piece.data.size();
    crc = crc32_combine(crc, piece.crc, static_cast<z_off_t>(piece.inputSize));
    size += piece.inputSize;
    progress.Advance(piece.inputSize);
    if (piece.last) break;
    piece = compressor.Next();
  }

  if (size > 0xFFFFFFFF || written > 0xFFFFFFFF)
    Refuse(item.name + ": larger than 4 GB, which the stub cannot read");
  entry.crc = static_cast<uint32_t>(crc);
  if (encryptor && entry.crc != expectedCrc)
    Refuse(item.path.string() + ": changed while it was being packed");
  entry.uncompressedSize = static_cast<uint32_t>(size);
  entry.compressedSize = static_cast<uint32_t>(written);
  writer.EndEntry(entry);
}

}  // namespace

void PackFiles(const std::vector<std::string>& inputs, const std::optional<std::string>& password,
               const OutputFile& output, ArchiveWriter& writer) {
  Skip skip{};
  output.Identity(skip.device, skip.inode);
  std::vector<Item> items;
  for (const std::string& input : inputs) {
    struct stat info;
    if (stat(input.c_str(), &info) != 0) Refuse(input + ": no such file or folder");
    AddItem(items, input, TopName(input), skip);
  }
  std::set<std::string> names;
  uint64_t totalBytes = 0;
  for (const Item& item : items) {
    if (!names.insert(item.name).second) Refuse(item.name + ": given twice");
    if (item.name.empty()) Refuse(item.path.string() + ": has no name to store");
    if (item.name.size() > MAX_NAME_LENGTH)
      Refuse(item.name + ": name longer than 260 bytes, which the stub cannot read");
    if (!item.folder) totalBytes += static_cast<uint64_t>(item.info.st_size);
  }

  std::optional<Encryptor> encryptor;
  if (password) {
    MakeCrcTable();  // the cipher's key steps use the CRC table
    encryptor.emplace(*password);
  }
  // Every file that PackFile writes, in the order of the loop below, so that the workers
  // compress ahead of the writing.
  std::vector<CompressSource> sources;
  for (const Item& item : items)
    if (!item.folder)
      sources.push_back({item.path.string(), static_cast<uint64_t>(item.info.st_size),
                         password.has_value(), std::nullopt});
  ParallelCompressor compressor(std::move(sources), CompressionWorkers());
  Progress progress("packing", totalBytes);
  for (const Item& item : items) {
    ZipEntry entry;
    entry.name = item.name;
    DosDateTime(item.info.st_mtime, entry.modDate, entry.modTime);
    if (HasHighBytes(item.name)) entry.flags |= FLAG_UTF8;
    entry.externalAttributes = static_cast<uint32_t>(item.info.st_mode & 0xFFFF) << 16;
    if (item.folder) {
      entry.versionNeeded = 20;
      entry.externalAttributes |= 0x10;  // the MS-DOS folder attribute
      writer.BeginEntry(entry);
      writer.EndEntry(entry);
      continue;
    }
    if (password) entry.flags |= FLAG_ENCRYPTED;
    PackFile(item, entry, encryptor, writer, progress, compressor);
  }
  progress.Finish();
}
