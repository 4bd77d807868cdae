// Which existing file the output may replace: only an earlier output of mksfx that this run
// does not read. Everything else at the output's name is refused before anything is written.
#pragma once

#include <string>
#include <vector>

// A file that the run reads, and what it is to the run ("an input", "the stub", ...).
struct FileRead {
  std::string path;
  std::string role;
};

// Refuses (as a usage error, one line) an output whose name holds a file that the run reads
// (the same file: a hard link or a link to it counts), and an existing output that is not
// a self-extracting file made by mksfx. The rename at the end replaces only the name, so a
// file read through another name would survive it; but the name the user gave as the output
// may be the only name of a file that matters, and mksfx cannot tell it from a scratch file
// unless it is one of its own.
void RefuseUnsafeOutput(const std::string& output, const std::vector<FileRead>& reads);

// True when path is a self-extracting file as mksfx writes it: a stub header record whose
// fields describe the file, and a zip archive behind it that counts its offsets from the
// start of the file.
bool IsEarlierOutput(const std::string& path);
