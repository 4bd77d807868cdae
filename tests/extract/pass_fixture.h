// A test fixture that runs extraction passes in process: the shared state prepared as the
// start-up leaves it, the platform's test double answering the questions, a target folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gen/stub_names.h"
#include "platform/seam.h"
#include "support/temp_dir.h"

class PassTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes path the program's own file with its archive at offset start.
  void UseArchive(const std::string& path, uint32_t start = 0);
  // Writes bytes to a file in the temporary folder and uses it as the archive.
  void UseArchiveBytes(const std::string& bytes, uint32_t start = 0);
  // Sets the "Unzip To" folder (given in the user's form) for the next pass.
  void SetTarget(const std::string& folder);
  void SetPassword(const std::string& text);
  // One pass, as the Unzip command starts it: counters cleared, then RunExtraction.
  int Run();

  std::string Out(const std::string& relative) const { return target + "/" + relative; }
  std::vector<std::string> BoxTexts() const;
  // MessageText n, formatted with one text argument where it takes one.
  static std::string Text(int n);
  static std::string Text(int n, const std::string& argument);
  // The text of MSG_READ_ERROR as a read failure of the current archive shows it.
  std::string ReadErrorText() const { return Text(MSG_READ_ERROR, archivePath); }
  // The ANSI target path of a file below the target folder, as messages name it.
  std::string Shown(const std::string& relative) const { return target + "/" + relative; }
  // How many DOS calls with this function (AH) the pass made.
  size_t DosCallCount(uint8_t function) const;

  TempDir temp;
  std::string target;       // the target folder, user's form
  std::string archivePath;  // the program's own file
  PlatformSeam seam;
  // Chooses the button of each message box; by default the first button (OK, Yes).
  std::function<int(const MessageBoxCall&)> answer;

 private:
  std::string passwordText;
};

// Every file (not folder) below root, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& root);
// Every entry of any kind below root (symbolic links not followed), relative, sorted.
std::vector<std::string> EverythingBelow(const std::string& root);
// The modification time of path, seconds since the epoch.
long long ModTime(const std::string& path);
// The local time that a DOS date and time stand for, as the epoch seconds.
long long DosTimeToEpoch(uint16_t date, uint16_t time);
