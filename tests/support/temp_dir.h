// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs a shell command; returns its exit status (-1 when it could not run).
int RunCommand(const std::string& command);
// Reads / writes a whole file as bytes.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Writes a file of length bytes that holds the given pieces at their offsets and nothing
// (a hole) elsewhere, so that offsets of gigabytes cost no disk. False when the file
// system stored the holes as data; the test then has no business going on.
bool WriteSparseFile(const std::string& path, uint64_t length,
                     const std::vector<std::pair<uint64_t, std::string>>& pieces);
