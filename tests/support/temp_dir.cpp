// Temporary folders and small file helpers for tests.
#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Gives each test a uniquely named folder, made by mkdtemp in the constructor and removed in the
// destructor, with helpers that run commands and read or write files by path.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ferrox-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Taking the error code keeps remove_all from throwing on a file system error in the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

int RunCommand(const std::string& command) {
  int status = std::system(command.c_str());
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened reads as an empty string.
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

bool WriteSparseFile(const std::string& path, uint64_t length,
                     const std::vector<std::pair<uint64_t, std::string>>& pieces) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Extending the empty file sets its length without writing data; the pieces then fill in their
  // places. After one failure the remaining steps are skipped, but the file is still closed.
  bool written = ftruncate(fd, static_cast<off_t>(length)) == 0;
  for (const auto& [offset, bytes] : pieces)
    written = written && pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                             static_cast<ssize_t>(bytes.size());
  struct stat info {};
  written = written && fstat(fd, &info) == 0;
  close(fd);
  // st_blocks counts units of 512 bytes. A 4 GiB file passes with less than 2 GiB allocated.
  return written && static_cast<uint64_t>(info.st_blocks) * 512 < length / 2;
}
