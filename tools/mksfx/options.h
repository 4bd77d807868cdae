// The command line of mksfx.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "branding.h"
#include "piece_deflater.h"

struct Options {
  std::string output;
  std::optional<std::string> stub;
  bool staticStub = false;  // sfxstub-static instead of sfxstub
  std::string folder;   // the default "Unzip To" folder
  std::string command;  // run after unzipping
  std::string intro;    // shown at start
  std::optional<std::string> password;
  std::optional<std::string> passwordFile;  // read by the caller, after the other checks
  bool overwrite = false;
  bool autoMode = false;
  bool warnShortNames = false;
  bool controls3d = false;
  bool stubCrc = true;
  bool endCheck = true;
  bool windows = false;  // the Windows stub beside mksfx instead of the native one
  Branding branding;     // a Windows stub's icon and version strings
  bool followLinks = false;  // pack what links that lead out of a packed folder point to
  bool verify = true;        // decode a given .zip whole before writing
  int level = DEFAULT_LEVEL;  // of the compression, MIN_LEVEL to MAX_LEVEL
  std::optional<std::string> zipPasswordFile;  // a given .zip's password, for the decoding
  bool help = false;
  bool version = false;
  std::vector<std::string> inputs;
};

// Reads argv; a mistake throws MksfxError with EXIT_BAD_USAGE. The password argument is
// blanked in argv once copied, so that it does not linger in the process listing.
Options ParseOptions(int argc, char** argv);

const char* UsageText();
