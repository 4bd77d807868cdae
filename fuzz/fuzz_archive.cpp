// fuzz_archive: a whole extraction pass over a fuzzed archive image, in a sandbox folder,
// with the platform's test double answering every question.
//
// The first byte chooses the answers (overwrite all or ask, the button for each question,
// whether a password is held); the rest is the program's own file with its archive at
// offset 0. With bit 4 of the first byte the rest is instead an AES entry's plain data:
// the next byte chooses its strength, version and method, and the harness encrypts the
// bytes after it under the password, with a right verifier and, unless bit 5 asks for
// the input's own last 10 bytes, a right authentication code; so the fuzzer reaches the
// decoder through the AES path without having to find keys. A pass must end (no hang), leave no output file open, and create nothing
// outside the sandbox's target folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "crypt/aes.h"
#include "crypt/aes_entry.h"
#include "crypt/crc32.h"
#include "crypt/sha1.h"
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

constexpr uint8_t CHOICE_AES_ENTRY = 0x10;
constexpr uint8_t CHOICE_OWN_CODE = 0x20;

void Append16(std::string& out, uint16_t v) {
  out += static_cast<char>(v);
  out += static_cast<char>(v >> 8);
}
void Append32(std::string& out, uint32_t v) {
  Append16(out, static_cast<uint16_t>(v));
  Append16(out, static_cast<uint16_t>(v >> 16));
}

// One AES entry "f" whose plain data is plain[1...], encrypted under password; plain[0]:
// bits 0-1 the strength (0 counts as 3), bit 2 AE-1, bit 3 deflated.
std::string AesEntryImage(const uint8_t* plain, size_t size, const char* password, bool ownCode) {
  uint8_t setup = size > 0 ? plain[0] : 0;
  uint16_t strength = (setup & 3) ? (setup & 3) : 3;
  uint16_t saltBytes = AesSaltBytes(strength), keyBytes = AesKeyBytes(strength);
  std::string data(size > 1 ? reinterpret_cast<const char*>(plain + 1) : "", size > 1 ? size - 1 : 0);
  std::string code;
  if (ownCode && data.size() >= AES_CODE_BYTES) {
    code = data.substr(data.size() - AES_CODE_BYTES);
    data.resize(data.size() - AES_CODE_BYTES);
  }
  uint8_t salt[16];
  for (int i = 0; i < 16; ++i) salt[i] = static_cast<uint8_t>(i * 37 + setup);
  uint8_t derived[66];
  Pbkdf2Sha1(reinterpret_cast<const uint8_t*>(password), strlen(password), salt, saltBytes,
             AES_ITERATIONS, derived, 2 * keyBytes + AES_VERIFIER_BYTES);
  AesCounterMode cipher;
  CounterStart(cipher, derived, keyBytes);
  CounterApply(cipher, reinterpret_cast<uint8_t*>(data.data()), data.size());
  HmacSha1 mac;
  HmacStart(mac, derived + keyBytes, keyBytes);
  HmacUpdate(mac, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  uint8_t digest[SHA1_DIGEST];
  HmacFinish(mac, digest);
  if (code.size() != AES_CODE_BYTES) code.assign(reinterpret_cast<const char*>(digest), AES_CODE_BYTES);

  std::string image("PK\x03\x04", 4);
  Append16(image, 51);
  Append16(image, 0x0001);
  Append16(image, METHOD_AES);
  Append32(image, 0x5A210000);  // time and date
  Append32(image, 0);           // an AE-1 entry's CRC: 0 unless the data is empty
  Append32(image, static_cast<uint32_t>(saltBytes + AES_VERIFIER_BYTES + data.size() + AES_CODE_BYTES));
  Append32(image, 0);
  Append16(image, 1);
  Append16(image, 4 + AES_EXTRA_SIZE);
  image += 'f';
  Append16(image, AES_EXTRA_ID);
  Append16(image, AES_EXTRA_SIZE);
  Append16(image, (setup & 4) ? AE_1 : AE_2);
  image += "AE";
  image += static_cast<char>(strength);
  Append16(image, (setup & 8) ? 8 : 0);
  image.append(reinterpret_cast<const char*>(salt), saltBytes);
  image.append(reinterpret_cast<const char*>(derived + 2 * keyBytes), AES_VERIFIER_BYTES);
  image += data;
  image += code;
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Sandbox& box = Box();
  FreshSeam(box);
  box.choices = data[0];
  {
    std::ofstream out(box.image, std::ios::binary | std::ios::trunc);
    if (box.choices & CHOICE_AES_ENTRY) {
      std::string image = AesEntryImage(data + 1, size - 1, box.password, box.choices & CHOICE_OWN_CODE);
      out.write(image.data(), static_cast<std::streamsize>(image.size()));
    } else {
      out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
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
