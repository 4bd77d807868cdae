// fuzz_archive: a whole extraction pass over a fuzzed archive image, in a sandbox folder,
// with the platform's test double answering every question.
//
// The first byte chooses the answers (overwrite all or ask, the button for each question,
// whether a password is held); the rest is the program's own file with its archive at
// offset 0. A pass must end (no hang), leave no output file open, and create nothing
// outside the sandbox's target folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "crypt/crc32.h"
#include "extract/extract.h"
#include "fileio/file_io.h"
#include "platform/seam.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"

namespace fs = std::filesystem;

namespace {

struct Sandbox {
  std::string root;     // holds the image and the target folder, nothing else
  std::string image;
  std::string target;
  PlatformSeam seam;
  uint8_t choices = 0;
  char password[8] = "secret";
};

// A fresh test double for every run: its records (every DOS call, every message box,
// every text drawn) start empty, so that a long campaign's memory stays flat and a leak
// cannot hide in their growth. They are also dropped when the run ends: a run that leaves
// no more blocks than it found needs no leak check of its own.
void FreshSeam(Sandbox& box) {
  box.seam = PlatformSeam{};
  box.seam.answerMessageBox = [&box](const MessageBoxCall& call) {
    static const int answers[] = {IDYES, IDNO, IDCANCEL, IDOK};
    if ((call.style & 0x0F) == MB_OK) return IDOK;
    return answers[(box.choices >> 2) & 3];
  };
  box.seam.idle = [](HWND) { return false; };
}

Sandbox& Box() {
  static Sandbox* box = [] {
    auto* b = new Sandbox;
    char pattern[] = "/tmp/fuzz-archive-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    b->root = pattern;
    b->image = b->root + "/image";
    b->target = b->root + "/out";
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(Box().root, ignored);
    });
    FreshSeam(*b);
    InstallSeam(&b->seam);
    sfx.messageBuffer = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, MESSAGE_BUFFER_SIZE));
    sfx.decodeWindow = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, DECODE_WINDOW_SIZE));
    sfx.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
    sfx.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
    MakeCrcTable();
    LoadMessages();
    return b;
  }();
  return *box;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Sandbox& box = Box();
  FreshSeam(box);
  box.choices = data[0];
  {
    std::ofstream out(box.image, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  sfx.archiveFile = FileOpen(box.image.c_str(), OPEN_READ);
  if (sfx.archiveFile <= 0) std::abort();
  lstrcpyn(sfx.selfPath, box.image.c_str(), PATH_SIZE);
  AnsiToOem(box.target.c_str(), sfx.targetFolder);
  StubHeaderData().archiveStart = 0;
  StubHeaderData().totalSize = 1000000;
  sfx.overwriteAll = box.choices & 1;
  sfx.password = (box.choices & 2) ? box.password : nullptr;
  sfx.filesExtracted = 0;
  sfx.bytesDone = 0;
  sfx.bytesShown = 0;

  int code = RunExtraction();
  if (code < 0 || code > 2 || sfx.outputFile != 0 || sfx.extracting != 0) std::abort();
  FileClose(sfx.archiveFile);
  sfx.archiveFile = 0;

  for (const auto& entry : fs::directory_iterator(box.root)) {
    std::string path = entry.path().string();
    if (path != box.image && path != box.target) std::abort();  // written outside the target
  }
  std::error_code ignored;
  fs::remove_all(box.target, ignored);
  FreshSeam(box);
  return 0;
}
