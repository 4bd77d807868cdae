// unzip_limit [--pieces] ARCHIVE FOLDER: the yardstick for a whole extraction pass. It does
// the least that unzipping must do: the archive mapped into memory, each entry inflated
// whole by libdeflate, its CRC checked, the file written with one call and its date set,
// each folder made once (the output folder exists). It
// asks nothing, shows nothing, and reads only stored and deflated entries of a plain
// archive (no encryption, no zip64); it exits 1 on anything else.
//
// With --pieces each file is written in 2048-byte pieces, one call per piece, and nothing
// else changes: the floor for a program that must hand its output on in such pieces.
#include <fcntl.h>
#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "unzip_limit: %s\n", what.c_str());
  std::exit(1);
}

// Makes folder and any missing folder above it, each once in the run: made holds every
// folder made or found so far. One call when only the last is missing.
void MakeFolder(const std::string& folder, std::set<std::string>& made) {
  if (made.count(folder)) return;
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    size_t up = folder.rfind('/');
    if (errno != ENOENT || up == std::string::npos || up == 0) Fail(folder + ": cannot create");
    MakeFolder(folder.substr(0, up), made);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) Fail(folder + ": cannot create");
  }
  made.insert(folder);
}

// The folder that holds path (path itself when it ends with '/').
void MakeFoldersFor(const std::string& path, std::set<std::string>& made) {
  size_t end = path.rfind('/');
  if (end != std::string::npos) MakeFolder(path.substr(0, end), made);
}

// A DOS date and time in local time as a moment. mktime reads the zone file on every call,
// so the UTC offset of the last answer is tried first and kept when localtime_r (which
// reads the zone once) turns the guess back into the same fields.
timespec DosTime(uint16_t date, uint16_t time) {
  static long offset = 0;
  static bool known = false;
  tm local{};
  local.tm_year = (date >> 9) + 80;
  local.tm_mon = ((date >> 5) & 15) - 1;
  local.tm_mday = date & 31;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 63;
  local.tm_sec = (time & 31) * 2;
  if (known) {
    tm fields = local;
    time_t guess = timegm(&fields) - offset;
    tm back{};
    if (localtime_r(&guess, &back) && back.tm_gmtoff == offset && back.tm_year == local.tm_year &&
        back.tm_mon == local.tm_mon && back.tm_mday == local.tm_mday &&
        back.tm_hour == local.tm_hour && back.tm_min == local.tm_min && back.tm_sec == local.tm_sec)
      return timespec{guess, 0};
  }
  local.tm_isdst = -1;
  time_t when = mktime(&local);
  offset = local.tm_gmtoff;
  known = true;
  return timespec{when, 0};
}

// Writes size bytes at data to file, in one call or in pieces of piece bytes.
bool WriteAll(int file, const uint8_t* data, size_t size, size_t piece) {
  if (piece == 0) return write(file, data, size) == static_cast<ssize_t>(size);
  for (size_t done = 0; done < size; done += piece) {
    size_t n = size - done < piece ? size - done : piece;
    if (write(file, data + done, n) != static_cast<ssize_t>(n)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  size_t piece = 0;
  if (argc == 4 && std::strcmp(argv[1], "--pieces") == 0) {
    piece = 2048;
    ++argv;
    --argc;
  }
  if (argc != 3) Fail("usage: unzip_limit [--pieces] ARCHIVE FOLDER");
  int fd = open(argv[1], O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) Fail("cannot open the archive");
  size_t size = static_cast<size_t>(info.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) Fail("cannot map the archive");
  const uint8_t* zip = static_cast<const uint8_t*>(mapped);

  size_t end = size >= 22 ? size - 22 : 0;
  while (end > 0 && Get32(zip + end) != 0x06054B50) --end;
  if (Get32(zip + end) != 0x06054B50) Fail("no end record");
  size_t entries = Get16(zip + end + 10);
  size_t central = Get32(zip + end + 16);

  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  std::vector<uint8_t> out;
  std::string folder = argv[2];
  std::set<std::string> made{folder};
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* c = zip + central;
    if (central + 46 > size || Get32(c) != 0x02014B50) Fail("damaged central directory");
    uint16_t flags = Get16(c + 8), method = Get16(c + 10), time = Get16(c + 12), date = Get16(c + 14);
    uint32_t crc = Get32(c + 16), packed = Get32(c + 20), unpacked = Get32(c + 24);
    size_t nameLength = Get16(c + 28);
    std::string path = folder + "/" + std::string(reinterpret_cast<const char*>(c + 46), nameLength);
    size_t local = Get32(c + 42);
    central += 46 + nameLength + Get16(c + 30) + Get16(c + 32);
    if (flags & 1) Fail(path + ": encrypted");

    MakeFoldersFor(path, made);
    if (path.back() == '/') continue;
    const uint8_t* data = zip + local + 30 + Get16(zip + local + 26) + Get16(zip + local + 28);
    if (data + packed > zip + size) Fail(path + ": data beyond the end");
    out.resize(unpacked);
    if (method == 8) {
      size_t produced = 0;
      if (libdeflate_deflate_decompress(inflater, data, packed, out.data(), unpacked, &produced) !=
              LIBDEFLATE_SUCCESS || produced != unpacked)
        Fail(path + ": bad data");
    } else if (method == 0 && packed == unpacked) {
      std::memcpy(out.data(), data, unpacked);
    } else {
      Fail(path + ": unknown method");
    }
    if (libdeflate_crc32(0, out.data(), unpacked) != crc) Fail(path + ": bad CRC");

    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) Fail(path + ": cannot create");
    if (!WriteAll(file, out.data(), unpacked, piece)) Fail(path + ": cannot write");
    timespec times[2] = {DosTime(date, time), DosTime(date, time)};
    if (futimens(file, times) != 0) Fail(path + ": cannot set the date");
    close(file);
  }
  libdeflate_free_decompressor(inflater);
  return 0;
}
