// The host system on POSIX: stat and lstat, localtime_r, getrandom, the affinity mask,
// /proc/self/exe, pread.
#include "host/host_system.h"

#include <fcntl.h>
#include <sched.h>
#include <iconv.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "host/mksfx_error.h"

// Answers the host questions with direct system calls; the only state kept between calls is the
// descriptor that a ReadOnlyFile owns. ReadStatus and ReadOnlyFile::Identity both build the
// identity from device and inode, so a path can be compared with a file already open. File and
// conversion failures go back to the caller as false, -1 or nullopt, while SystemRandom throws
// through Refuse.
bool ReadStatus(const std::filesystem::path& path, bool followLinks, FileStatus& status,
                bool* missing) {
  struct stat info;
  int result = followLinks ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
  if (result != 0) {
    // ENOTDIR counts as missing too: in "a.txt/b" with a.txt a regular file, nothing can lie
    // there. Other errors, such as a denied folder, set it to false; on success it is not written.
    if (missing) *missing = errno == ENOENT || errno == ENOTDIR;
    return false;
  }
  status.kind = S_ISREG(info.st_mode)   ? FileKind::FILE
                : S_ISDIR(info.st_mode) ? FileKind::FOLDER
                : S_ISLNK(info.st_mode) ? FileKind::LINK
                                        : FileKind::OTHER;
  status.size = static_cast<uint64_t>(info.st_size);
  status.modified = info.st_mtime;
  status.mode = static_cast<uint32_t>(info.st_mode & 0xFFFF);
  status.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

std::filesystem::path PathFromText(const std::string& text) { return text; }
std::string PathText(const std::filesystem::path& path) { return path.string(); }
const char* NativeStubName() { return "sfxstub"; }
void PrepareConsole() {}

bool LocalTime(time_t when, struct tm& local) { return localtime_r(&when, &local) != nullptr; }

unsigned UsableProcessors() {
  cpu_set_t mask;
  // Fails when the kernel's mask is larger than cpu_set_t; the fallback may report 0 for unknown,
  // hence the max with 1.
  if (sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0)
    return static_cast<unsigned>(CPU_COUNT(&mask));
  return std::max(1u, std::thread::hardware_concurrency());
}

std::filesystem::path OwnProgramPath(const char* argv0) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) self = std::filesystem::absolute(argv0, error);
  return self;
}

// A failed open does not throw: it leaves -1, which ok() and the destructor test for.
ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path)
    : file_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

ReadOnlyFile::~ReadOnlyFile() {
  if (file_ != -1) close(static_cast<int>(file_));
}

int64_t ReadOnlyFile::ReadAt(char* data, size_t count, uint64_t offset) {
  size_t got = 0;
  while (got < count) {
    // pread may return less than asked, so the rest is read from where it stopped: 60 of 100 bytes
    // leave 40 to read at offset + 60.
    ssize_t n = pread(static_cast<int>(file_), data + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(got);
}

bool ReadOnlyFile::Identity(FileIdentity& identity) const {
  struct stat info;
  if (fstat(static_cast<int>(file_), &info) != 0) return false;
  identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

std::optional<std::string> CodePageToUtf8(const std::string& codePage, const std::string& bytes) {
  iconv_t converter = iconv_open("UTF-8", codePage.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = bytes, out(bytes.size() * 4 + 4, '\0');
  char* inAt = in.data();
  char* outAt = out.data();
  size_t inLeft = in.size(), outLeft = out.size();
  // Each byte gives at most four bytes of UTF-8: the output never runs out; an invalid or
  // incomplete sequence stops the conversion with bytes left.
  size_t result = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  // Cuts off the unused room: "abc" gets 16 bytes, leaves 13 and keeps 3.
  out.resize(out.size() - outLeft);
  return out;
}

void SystemRandom(void* bytes, size_t count) {
  char* at = static_cast<char*>(bytes);
  while (count > 0) {
    ssize_t got = getrandom(at, count, 0);
    if (got < 0 && errno == EINTR) continue;
    // Zero must end the loop too, as count would never shrink.
    if (got <= 0) Refuse("the system's random source cannot be read");
    at += got;
    count -= static_cast<size_t>(got);
  }
}
