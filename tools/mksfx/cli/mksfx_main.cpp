// mksfx: the stub, the configuration block and a zip archive, written as one self-extracting file.
//
// The combined file is [stub][configuration block][archive]. The header fields are known
// only once the archive is written, so the stub goes out first as read and is written again,
// patched, at the end; its CRC covers the stub and the block and is computed last.
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pack/archive_writer.h"
#include "stub/branding.h"
#include "pack/file_packer.h"
#include "host/host_system.h"
#include "host/mksfx_error.h"
#include "cli/options.h"
#include "host/output_file.h"
#include "host/output_target.h"
#include "cli/password_source.h"
#include "cli/run_check.h"
#include "stub/pe_resource_section.h"
#include "stub/stub_image.h"
#include "zip/zip_input.h"

namespace {

bool EndsWithZip(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".zip";
}

// Names that Windows takes for one (they differ in the case of ASCII letters only), among
// the entries' names and their folders: the Windows stub writes the first of each pair and
// passes over the others, so the author hears of them here. One line per pair.
void WarnAboutCaseOnlyDuplicates(const std::vector<ZipEntry>& entries) {
  std::map<std::string, std::string> seen;  // folded -> as first seen
  std::set<std::string> warned;
  for (const ZipEntry& entry : entries) {
    std::string name = entry.name;
    while (!name.empty() && name.back() == '/') name.pop_back();
    for (size_t end = name.find('/'); ; end = name.find('/', end + 1)) {
      std::string path = name.substr(0, end);
      std::string folded = path;
      for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      auto [at, added] = seen.emplace(folded, path);
      if (!added && at->second != path && warned.insert(path).second)
        std::fprintf(stderr, "mksfx: warning: %s and %s differ only in case: on Windows the second is passed over\n",
                     at->second.c_str(), path.c_str());
      if (end == std::string::npos) break;
    }
  }
}

void Build(Options options, const char* argv0) {
  bool zipInput = options.inputs.size() == 1 && EndsWithZip(options.inputs[0]);
  if (zipInput && (options.password || options.passwordFile))
    throw MksfxError(EXIT_BAD_USAGE,
                     "mksfx: --password encrypts files that mksfx packs; an existing .zip keeps "
                     "its own encryption");
  if (options.zipPasswordFile && !zipInput)
    throw MksfxError(EXIT_BAD_USAGE, "mksfx: --zip-password-file is the password of a given .zip");
  if (options.passwordFile) options.password = ReadPasswordFile(*options.passwordFile);
  std::optional<std::string> zipPassword;
  if (options.zipPasswordFile) zipPassword = ReadPasswordFile(*options.zipPasswordFile);

  std::string stubPath = options.stub      ? *options.stub
                         : options.windows ? FindStub(argv0, "sfxstub.exe")
                                           : FindStub(argv0, options.staticStub ? "sfxstub-static" : NativeStubName());
  // Nothing that the run reads may be what the output replaces.
  std::vector<FileRead> reads{{stubPath, "the stub"}};
  for (const std::string& input : options.inputs) reads.push_back({input, "an input"});
  if (options.passwordFile && *options.passwordFile != "-")
    reads.push_back({*options.passwordFile, "the password file"});
  if (options.zipPasswordFile && *options.zipPasswordFile != "-")
    reads.push_back({*options.zipPasswordFile, "the password file"});
  RefuseUnsafeOutput(options.output, reads);
  StubImage stub = LoadStub(stubPath);
  BrandStub(stub, options.branding);
  // A given archive is read, checked and decoded whole before anything is written.
  std::optional<GivenArchive> given;
  if (zipInput) given.emplace(ReadZipArchive(options.inputs[0], options.verify, zipPassword, options.nameEncoding));
  std::string config = MakeConfigBlock(options.folder, options.command, options.intro);

  HeaderFields fields;
  if (!config.empty()) fields.configOffset = static_cast<uint32_t>(stub.bytes.size());
  uint64_t archiveStart = stub.bytes.size() + config.size();
  if (archiveStart > 0xFFFFFFFF) Refuse("the stub is too large");
  fields.archiveStart = static_cast<uint32_t>(archiveStart);

  OutputFile out(options.output);
  out.Write(stub.bytes);
  out.Write(config);
  ArchiveWriter writer(out);
  std::string comment;
  if (given) comment = CopyZipArchive(*given, writer);
  else PackFiles(options.inputs, options.password, options.followLinks, options.nameEncoding,
            options.zipCrypto, options.level, out, writer);
  if (writer.Entries().empty()) Refuse("nothing to pack: the input gives no entries");
  if (options.runCheck) {
    for (const std::string& warning : CheckRunCommand(options.command, writer.Entries(), IsWindowsProgram(stub.bytes)))
      std::fprintf(stderr, "mksfx: %s\n", warning.c_str());
  }
  uint64_t endRecord = writer.Finish(comment);
  if (stub.bytes.compare(0, 2, "MZ") == 0) WarnAboutCaseOnlyDuplicates(writer.Entries());

  if (options.endCheck) fields.endRecordOffset = endRecord;
  fields.totalSize = writer.TotalSize();
  fields.flagsA = (options.controls3d ? FLAG_A_3D_CONTROLS : 0) |
                  (options.overwrite ? FLAG_A_OVERWRITE : 0) | (options.warnShortNames ? FLAG_A_WARN_SHORT_NAMES : 0) |
                  (options.archiverButton ? 0 : FLAG_A_NO_ARCHIVER_BUTTON) | (options.cleanup ? FLAG_A_CLEANUP : 0);
  fields.flagsB = (writer.AnyEncrypted() ? FLAG_B_ENCRYPTED : 0) | (options.autoMode ? FLAG_B_AUTO : 0);
  PatchHeader(stub, config, fields, options.stubCrc);
  out.WriteAt(0, stub.bytes.data(), stub.bytes.size());
  out.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole();
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).rfind("--password", 0) == 0) {
      KeepPasswordOutOfCoreDumps();
      break;
    }
  }
  try {
    Options options = ParseOptions(argc, argv);
    if (options.help) {
      std::fputs(UsageText(), stdout);
      return 0;
    }
    if (options.version) {
      std::printf("mksfx %s\n", SFX_VERSION);
      return 0;
    }
    Build(options, argv[0]);
    return 0;
  } catch (const MksfxError& error) {
    std::string message = error.what();
    if (message.rfind("mksfx: ", 0) != 0) message = "mksfx: " + message;
    std::fprintf(stderr, "%s\n", message.c_str());
    return error.code;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mksfx: %s\n", error.what());
    return EXIT_BAD_INPUT;
  }
}
