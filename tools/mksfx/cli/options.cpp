// Command-line parsing for mksfx: options with a value take it as the next word or after '='.
#include "cli/options.h"

#include <cstdlib>
#include <cstring>

#include "host/mksfx_error.h"
#include "zip/name_encoding.h"

namespace {

[[noreturn]] void BadUsage(const std::string& message) {
  throw MksfxError(EXIT_BAD_USAGE, message + "\nTry 'mksfx --help' for more information.");
}

struct Flag {
  const char* name;
  bool Options::*field;
  bool value;
};

const Flag flags[] = {
    {"--overwrite", &Options::overwrite, true},
    {"--auto", &Options::autoMode, true},
    {"--warn-short-names", &Options::warnShortNames, true},
    {"--3d", &Options::controls3d, true},
    {"--static", &Options::staticStub, true},
    {"--no-stub-crc", &Options::stubCrc, false},
    {"--no-end-check", &Options::endCheck, false},
    {"--windows", &Options::windows, true},
    {"--follow-links", &Options::followLinks, true},
    {"--no-verify", &Options::verify, false},
    {"--zipcrypto", &Options::zipCrypto, true},
    {"--no-run-check", &Options::runCheck, false},
    {"--no-archiver-button", &Options::archiverButton, false},
    {"--cleanup", &Options::cleanup, true},
    {"--help", &Options::help, true},
    {"-h", &Options::help, true},
    {"--version", &Options::version, true},
};

// Where the value of each option with a value goes.
std::string* ValueField(Options& options, const std::string& name) {
  if (name == "-o" || name == "--output") return &options.output;
  if (name == "--folder") return &options.folder;
  if (name == "--run") return &options.command;
  if (name == "--intro") return &options.intro;
  if (name == "--icon") return &options.branding.icon.emplace();
  if (name == "--product") return &options.branding.product.emplace();
  if (name == "--product-version") return &options.branding.productVersion.emplace();
  if (name == "--company") return &options.branding.company.emplace();
  return nullptr;
}

// The value of --level: a whole number from MIN_LEVEL to MAX_LEVEL, nothing around it.
int Level(const std::string& value) {
  char* end = nullptr;
  long level = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || value[0] < '0' || value[0] > '9' || *end || level < MIN_LEVEL || level > MAX_LEVEL)
    BadUsage("mksfx: --level takes a number from " + std::to_string(MIN_LEVEL) + " to " +
             std::to_string(MAX_LEVEL) + ", not '" + value + "'");
  return static_cast<int>(level);
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  Options options;
  bool outputGiven = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
      options.inputs.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    bool matched = false;
    for (const Flag& flag : flags) {
      if (word == flag.name) {
        options.*flag.field = flag.value;
        matched = true;
      }
    }
    if (matched) continue;

    std::string name = word, value;
    bool inlineValue = false;
    if (size_t equals = word.find('='); word.rfind("--", 0) == 0 && equals != std::string::npos) {
      name = word.substr(0, equals);
      value = word.substr(equals + 1);
      inlineValue = true;
    }
    bool isPassword = name == "--password";
    std::string* field = ValueField(options, name);
    if (!field && !isPassword && name != "--stub" && name != "--password-file" &&
        name != "--zip-password-file" && name != "--name-encoding" &&
        name != "--level")
      BadUsage("mksfx: unknown option " + name);
    char* source = nullptr;
    if (!inlineValue) {
      if (i + 1 >= argc) BadUsage("mksfx: option " + name + " needs a value");
      source = argv[++i];
      value = source;
    } else {
      source = argv[i] + (name.size() + 1);
    }
    if (isPassword) {
      options.password = value;
      std::memset(source, 'x', std::strlen(source));
    } else if (name == "--stub") {
      options.stub = value;
    } else if (name == "--password-file") {
      options.passwordFile = value;
    } else if (name == "--zip-password-file") {
      options.zipPasswordFile = value;
    } else if (name == "--name-encoding") {
      options.nameEncoding = value;
    } else if (name == "--level") {
      options.level = Level(value);
    } else {
      *field = value;
      if (field == &options.output) outputGiven = true;
    }
  }
  if (options.help || options.version) return options;
  if (options.stub && options.staticStub) BadUsage("mksfx: --stub and --static exclude each other");
  if (options.windows && (options.stub || options.staticStub))
    BadUsage("mksfx: --windows excludes --stub and --static");
  if (!outputGiven || options.output.empty()) BadUsage("mksfx: no output file given (-o OUT)");
  if (options.inputs.empty()) BadUsage("mksfx: no input given");
  if (options.password && options.password->empty())
    BadUsage("mksfx: the password must not be empty");
  if (options.password && options.passwordFile)
    BadUsage("mksfx: give either --password or --password-file");
  if (options.nameEncoding && !IsKnownCodePage(*options.nameEncoding))
    BadUsage("mksfx: --name-encoding: unknown code page " + *options.nameEncoding);
  if (options.zipCrypto && !options.password && !options.passwordFile)
    BadUsage("mksfx: --zipcrypto goes with --password or --password-file");
  return options;
}

const char* UsageText() {
  return "Usage: mksfx -o OUT [options] INPUT...\n"
         "Makes a self-extracting file: the stub, its configuration and a zip archive.\n"
         "INPUT is one existing .zip archive, or files and folders to pack.\n"
         "\n"
         "  -o, --output OUT    the self-extracting file to write\n"
         "  --stub FILE         the stub to use (default: sfxstub beside mksfx,\n"
         "                      else in ../lib/ferrox from it)\n"
         "  --static            use sfxstub-static: runs on any x86-64 Linux, with\n"
         "                      terminal and batch front ends only\n"
         "  --windows           a Windows program: the stub sfxstub.exe (found as\n"
         "                      sfxstub is; mksfx.exe takes it by default)\n"
         "  --folder TEXT       default \"Unzip To\" folder (\".\" = the program's folder)\n"
         "  --run TEXT          command to run after unzipping, in the target folder;\n"
         "                      split into words as the POSIX shell does (single and\n"
         "                      double quotes; no expansions, no backslash). A first\n"
         "                      word with '/' must be a file of the archive\n"
         "                      (./setup.sh), with execute bits\n"
         "  --no-run-check      let --run name a program by path that is not in the\n"
         "                      archive (one already on the user's machine)\n"
         "  --cleanup           once the command has ended, remove the files and folders\n"
         "                      that unzipping made (and the private TEMP folder)\n"
         "  --no-archiver-button  leave the archiver button out of the dialog\n"
         "  --intro TEXT        text shown when the program starts\n"
         "  --overwrite         overwrite existing files without asking\n"
         "  --auto              unzip at once without waiting for the user\n"
         "  --password TEXT     encrypt the packed files with this password (AES-256);\n"
         "                      other users of the machine can read it in the process list\n"
         "  --password-file FILE  the password is the first line of FILE ('-': standard\n"
         "                      input, asked for without echo on a terminal)\n"
         "  --zipcrypto         the traditional zip cipher instead of AES-256, for zip\n"
         "                      tools that cannot read AES; it keeps out a casual reader\n"
         "                      only: a known-plaintext attack breaks it in minutes\n"
         "  --warn-short-names  warn at start when long file names are not available\n"
         "  --3d                use the 3D look for the dialogs\n"
         "  --icon FILE.ico     a Windows program's icon instead of the stub's own\n"
         "  --product TEXT      a Windows program's product name (and description)\n"
         "  --product-version N.N.N  its product version (one to four numbers)\n"
         "  --company TEXT      its company name\n"
         "  --level N           compression level from 1 (fastest) to 12 (smallest);\n"
         "                      default 8. From 8 up, files of up to 4 KiB take the\n"
         "                      smaller output of that level and 12; a file that\n"
         "                      would not shrink is stored\n"
         "  --name-encoding CP  the code page of names stored without the UTF-8 flag\n"
         "                      (cp437, cp850, cp866, cp932, cp936, koi8-r, ...): for\n"
         "                      a .zip made on a Russian, Japanese, Chinese... Windows,\n"
         "                      whose names other systems would read in their own code\n"
         "                      page; also the code page of packed file names that are\n"
         "                      not UTF-8. The names are stored as UTF-8\n"
         "  --no-verify         do not decode a given .zip whole before writing\n"
         "  --zip-password-file FILE  the password of a given .zip's encrypted entries\n"
         "                      (first line of FILE, '-': standard input), so that\n"
         "                      they are decoded too; otherwise only their headers\n"
         "  --follow-links      pack what links inside a packed folder point to also\n"
         "                      where that lies outside it (refused by default: whoever\n"
         "                      can write into the folder could have any file packed)\n"
         "  --no-stub-crc       do not let the stub check itself\n"
         "  --no-end-check      do not let the stub check that the archive is complete\n"
         "  -h, --help          show this help\n"
         "  --version           show the version\n"
         "\n"
         "Exit status: 0 done, 1 bad input, 2 bad usage.\n";
}
