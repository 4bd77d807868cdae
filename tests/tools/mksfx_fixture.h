// The folder in which an mksfx test runs: a stand-in stub, a small tree of files to pack,
// and the checks that every combined file must pass.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/sfx_file.h"
#include "support/temp_dir.h"

constexpr size_t STUB_SIZE = 3000;
constexpr size_t STUB_HEADER_AT = 1000;

class MksfxTest : public ::testing::Test {
 protected:
  // stub (the stand-in), data/a.txt, data/empty, data/emptydir/ and data/sub/b.txt.
  void SetUp() override;

  // Runs a shell command inside the test folder.
  CommandResult Shell(const std::string& command);
  CommandResult Mksfx(const std::string& arguments);
  // Builds out.sfx from the arguments with the stand-in stub; fails the test otherwise.
  std::string Build(const std::string& arguments);
  // The checks every combined file must pass, whatever it holds.
  void ExpectReadable(const std::string& combined, const std::string& password = "");
  // out.sfx does not open with this password: 7-Zip refuses it, and so does unzip where
  // it can read the entries (it cannot read AES ones).
  void ExpectRefused(const std::string& password);
  // The files unzip extracts from out.sfx equal the packed ones.
  void ExpectExtractsData(const std::string& password = "");
  // Runs a combined file made with the real stub as a script would: batch front end,
  // unattended, into folder.
  CommandResult RunStub(const std::string& combined, const std::string& folder);

  TempDir dir;
  uint32_t dataSize = 0;
};
