// The in-process pass fixture: shared state, buffers, message table, test double.
#include "extract/pass_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "crypt/crc32.h"
#include "extract/extract.h"
#include "fileio/file_io.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"

namespace fs = std::filesystem;

namespace {

// The working blocks as the start-up allocates them; the message table is loaded once.
uint8_t decodeWindow[DECODE_WINDOW_SIZE];
uint8_t inputBuffer[IO_BUFFER_SIZE];
uint8_t outputBuffer[IO_BUFFER_SIZE];
char messageBuffer[MESSAGE_BUFFER_SIZE];
// Kept outside sfx because each SetUp resets sfx and with it the pointer to the loaded table.
char* messageBlock = nullptr;

}  // namespace

// Everything in sfx and seam starts afresh here, so a derived fixture or a test must make its own
// settings after this call.
void PassTest::SetUp() {
  sfx = SfxState{};
  seam = PlatformSeam{};
  // Looks at answer at the time of each box, so a test may set it at any point before the box
  // appears.
  seam.answerMessageBox = [this](const MessageBoxCall& call) {
    if (answer) return answer(call);
    // The low four bits of the style hold the button set. MB_YESNO | MB_ICONQUESTION |
    // MB_DEFBUTTON2 is 0x124, which masks to 4, MB_YESNO, and is answered with IDYES.
    return (call.style & 0x0F) == MB_YESNO || (call.style & 0x0F) == MB_YESNOCANCEL ? IDYES
                                                                                    : IDOK;
  };
  seam.idle = [](HWND) { return false; };
  InstallSeam(&seam);

  sfx.messageBuffer = messageBuffer;
  sfx.decodeWindow = decodeWindow;
  sfx.inputBuffer = inputBuffer;
  sfx.outputBuffer = outputBuffer;
  MakeCrcTable();
  if (!messageBlock) {
    LoadMessages();
    messageBlock = sfx.messageBlock;
  }
  sfx.messageBlock = messageBlock;
  // The header data lies outside sfx and survives its reset, so an offset or total from an earlier
  // test would otherwise carry over.
  StubHeaderData().archiveStart = 0;
  StubHeaderData().totalSize = 0;
  SetTarget(temp.file("out"));
}

void PassTest::TearDown() {
  // Files are closed while the seam is still installed. The seam must then be taken out, because
  // it is a member of this fixture and dies with it.
  if (sfx.archiveFile) FileClose(sfx.archiveFile);
  if (sfx.outputFile) FileClose(sfx.outputFile);
  sfx.archiveFile = sfx.outputFile = 0;
  InstallSeam(nullptr);
}

void PassTest::UseArchive(const std::string& path, uint32_t start) {
  if (sfx.archiveFile) FileClose(sfx.archiveFile);
  archivePath = path;
  sfx.archiveFile = FileOpen(path.c_str(), OPEN_READ);
  // A failed assertion leaves only this function, not the calling test, and selfPath and
  // archiveStart keep their earlier values.
  ASSERT_GT(sfx.archiveFile, 0) << path;
  lstrcpyn(sfx.selfPath, path.c_str(), PATH_SIZE);
  StubHeaderData().archiveStart = start;
}

void PassTest::UseArchiveBytes(const std::string& bytes, uint32_t start) {
  std::string path = temp.file("archive.zip");
  WriteFile(path, bytes);
  UseArchive(path, start);
}

void PassTest::SetTarget(const std::string& folder) {
  target = folder;
  // AnsiToOem takes no buffer size, so the folder must fit in targetFolder.
  AnsiToOem(folder.c_str(), sfx.targetFolder);
}

void PassTest::SetPassword(const std::string& text) {
  passwordText = text;
  // sfx holds a bare pointer into passwordText, so the string must live and stay unchanged until
  // the pass is over.
  sfx.password = passwordText.data();
}

int PassTest::Run() {
  sfx.filesExtracted = 0;
  sfx.bytesDone = 0;
  sfx.bytesShown = 0;
  // Drops the calls made while opening the archive. The message boxes are not cleared, so BoxTexts
  // adds up over several runs in one test.
  seam.dosCalls.clear();
  return RunExtraction();
}

std::vector<std::string> PassTest::BoxTexts() const {
  std::vector<std::string> texts;
  for (const MessageBoxCall& call : seam.messageBoxes) texts.push_back(call.text);
  return texts;
}

std::string PassTest::Text(int n) { return MessageText(n); }

std::string PassTest::Text(int n, const std::string& argument) {
  char buffer[MESSAGE_BUFFER_SIZE];
  wsprintfN(buffer, sizeof buffer, MessageText(n), argument.c_str());
  return buffer;
}

size_t PassTest::DosCallCount(uint8_t function) const {
  // The list holds AX values, with the function in the high byte: 0x4000 >> 8 is 0x40.
  return static_cast<size_t>(std::count_if(seam.dosCalls.begin(), seam.dosCalls.end(),
                                           [&](WORD ax) { return (ax >> 8) == function; }));
}

std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> files;
  // A pass may stop before it makes the target folder, which counts as no files. EverythingBelow
  // has no such check, and its iterator throws if root is missing.
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> EverythingBelow(const std::string& root) {
  std::vector<std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    all.push_back(fs::relative(entry.path(), root).string());
  std::sort(all.begin(), all.end());
  return all;
}

long long ModTime(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -1;
  return static_cast<long long>(info.st_mtime);
}

long long DosTimeToEpoch(uint16_t date, uint16_t time) {
  std::tm tm{};
  // DOS counts years from 1980, tm from 1900, and tm months start at 0. Date 0x2A6F splits into
  // 21, 3 and 15, which is 15 March 2001. Time 0x645A splits into 12, 34 and 26, which is
  // 12:34:52, as seconds are stored halved.
  tm.tm_year = (date >> 9) + 80;
  tm.tm_mon = ((date >> 5) & 0x0F) - 1;
  tm.tm_mday = date & 0x1F;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 0x3F;
  tm.tm_sec = (time & 0x1F) * 2;
  // Lets mktime find out whether daylight saving time applied on that date. A fixed 0 would put
  // summer dates an hour off.
  tm.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&tm));
}
