// The command line of mksfx.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stub/branding.h"
#include "pack/piece_deflater.h"

struct Options {
  std::string output;
  std::optional<std::string> stub;
  bool staticStub = false;  // sfxstub-static instead of sfxstub
  std::string folder;   // the default "Unzip To" folder
  std::string command;  // run after unzipping
  std::string intro;    // shown at start
  std::optional<std::string> password;
  std::optional<std::string> passwordFile;  // read by the caller, after the other checks
  bool zipCrypto = false;  // the traditional cipher instead of AES-256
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
  bool runCheck = true;      // --run's program must be an entry when it names one by path
  bool archiverButton = true;  // the main dialog shows its archiver button
  bool cleanup = false;      // once the command has ended, the stub removes what it wrote
  int level = DEFAULT_LEVEL;  // of the compression, MIN_LEVEL to MAX_LEVEL
  std::optional<std::string> zipPasswordFile;  // a given .zip's password, for the decoding
  // The code page of names that are neither flagged nor UTF-8 from Unix (--name-encoding).
  std::optional<std::string> nameEncoding;
  bool help = false;
  bool version = false;
  std::vector<std::string> inputs;
};

// Reads argv; a mistake throws MksfxError with EXIT_BAD_USAGE. The password argument is
// blanked in argv once copied, so that it does not linger in the process listing.
Options ParseOptions(int argc, char** argv);

const char* UsageText();
