// Looking at the shipped programs as a user's system would: what they need at load time,
// and a self-extracting file made and run with a given mksfx.
#pragma once

#include <string>
#include <vector>

// The libraries a program names as needed (readelf's NEEDED entries).
std::vector<std::string> NeededLibraries(const std::string& program);
// Whether the program asks for a program interpreter (the dynamic loader).
bool HasInterpreter(const std::string& program);
// The version tags of the symbols it takes from libraries (objdump -T): GLIBC_2.34, ...
std::vector<std::string> SymbolVersions(const std::string& program);
// "2.35" below "2.36", "2.4" below "2.17".
bool VersionBelowOrEqual(const std::string& version, const std::string& limit);

// A few files in a folder, packed by Info-ZIP, and what must come out again.
struct Payload {
  std::string folder;  // holds readme.txt and sub/data.bin
  void Write(const std::string& at);
  // The files that the run left in target match the payload.
  void ExpectIn(const std::string& target) const;
};

// The combined file's leading bytes, up to its header record, are those of stub.
bool MadeFromStub(const std::string& combined, const std::string& stub);

// Makes work/setup with mksfx (given options, no --stub unless in them) from a .zip of the
// payload, runs it unattended into work/out with the batch front end and checks the files.
void MakeAndRunInto(const std::string& mksfx, const std::string& options, const std::string& work);
