// What mksfx asks of the system it runs on: what a path is, local time, where mksfx itself
// lies, and reading a file at an offset. host_system_posix.cpp answers on Linux and the
// other POSIX systems, host_system_win32.cpp on Windows; the build takes one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

// Tells one file from another on the same machine (a hard link is the same file).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class FileKind { FILE, FOLDER, LINK, OTHER };

struct FileStatus {
  FileKind kind = FileKind::OTHER;
  uint64_t size = 0;
  time_t modified = 0;
  uint32_t mode = 0;  // Unix type and permission bits, as an entry stores them
  FileIdentity identity;
};

// The status of path, of what it points to when followLinks (Windows: links are always
// followed). False when it cannot be read; missing then tells whether nothing is there.
bool ReadStatus(const std::filesystem::path& path, bool followLinks, FileStatus& status,
                bool* missing = nullptr);

// Names as mksfx keeps them (the command line, messages) are UTF-8 on Windows and the
// system's own bytes on POSIX; these turn them into paths and back.
std::filesystem::path PathFromText(const std::string& text);
std::string PathText(const std::filesystem::path& path);

// bytes in the code page named codePage (as iconv names it on POSIX: cp437, cp866,
// cp932, koi8-r...; on Windows cpNNN and the names of the common ones) turned into UTF-8;
// nothing when the code page is unknown or bytes are not valid in it.
std::optional<std::string> CodePageToUtf8(const std::string& codePage, const std::string& bytes);

// The stub that a run without --stub, --static or --windows takes: the one for the system
// mksfx itself runs on.
const char* NativeStubName();

// Lets the console show the UTF-8 text of messages as such (Windows); nothing on POSIX.
void PrepareConsole();

// The local time of when; false when the system cannot say.
bool LocalTime(time_t when, struct tm& local);

// Fills count bytes from the system's random source (getrandom, BCryptGenRandom); a
// failure ends mksfx.
void SystemRandom(void* bytes, size_t count);

// How many processors this process may run on (fewer than the machine has under taskset or
// a job's affinity); at least 1.
unsigned UsableProcessors();

// The program file of mksfx itself; argv0 when the system cannot tell.
std::filesystem::path OwnProgramPath(const char* argv0);

// A file opened for reading at any offset; closed at the end of the scope.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool ok() const { return file_ != -1; }
  // Reads count bytes at offset; fewer only at the end of the file, -1 on an error.
  int64_t ReadAt(char* data, size_t count, uint64_t offset);
  // Which file is open (whatever its name points to now); false when it cannot be told.
  bool Identity(FileIdentity& identity) const;

 private:
  intptr_t file_;  // the descriptor, or the Windows handle
};
