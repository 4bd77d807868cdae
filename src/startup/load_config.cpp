// LoadConfig: the default folder, the command and the start-up text from the SfxConfig block.
//
// The block lies between the stub and the archive and holds four NUL-terminated strings,
// raw DEFLATE. A block that could not have been written by the building tool (longer than
// 1000 bytes, a string that does not end inside the inflated 1000 bytes, or one longer
// than the field it goes to) is refused with the header-corrupt text rather than copied.
#include <cstring>

#include "fileio/file_io.h"
#include "inflate/inflate.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"

namespace {

// The block's folder: at most 261 bytes and the NUL, as the building tool writes it.
constexpr uint16_t CONFIG_FOLDER_SIZE = CONFIG_FOLDER_LIMIT + 1;
constexpr uint16_t INTRO_TEXT_SIZE = CONFIG_INTRO_LIMIT + 1;
static_assert(sizeof sfx.targetFolder >= CONFIG_FOLDER_SIZE);
static_assert(sizeof sfx.command == CONFIG_COMMAND_LIMIT + 1);

// The string starting at *at inside text[0..CONFIG_LIMIT), which must end there and fit a
// field of fieldSize bytes; *at moves past its NUL.
const char* NextString(const char* text, uint16_t& at, uint16_t fieldSize) {
  const void* end = std::memchr(text + at, 0, CONFIG_LIMIT - at);
  if (!end) ShowHeaderCorrupt();
  uint16_t length = static_cast<uint16_t>(static_cast<const char*>(end) - (text + at));
  if (length >= fieldSize) ShowHeaderCorrupt();
  const char* start = text + at;
  at += length + 1;
  return start;
}

}  // namespace

void LoadConfig() {
  SfxHeader header = StubHeader();
  if (header.configOffset == 0) return;

  uint16_t length = static_cast<uint16_t>(header.archiveStart - header.configOffset);
  if (length > CONFIG_LIMIT) ShowHeaderCorrupt();

  // The first half takes the block, the second the strings; the second is cleared so that
  // whatever the block inflates to, the strings can only end inside it.
  uint8_t area[2 * CONFIG_LIMIT];
  uint8_t* packed = area;
  char* strings = reinterpret_cast<char*>(area + CONFIG_LIMIT);
  std::memset(strings, 0, CONFIG_LIMIT);

  if (!FileSeekTo(sfx.archiveFile, header.configOffset)) ShowHeaderCorrupt();
  if (FileRead(sfx.archiveFile, packed, length) != static_cast<int16_t>(length))
    ShowHeaderCorrupt();
  InflateToMemory(packed, length, reinterpret_cast<uint8_t*>(strings), CONFIG_LIMIT);

  uint16_t at = 0;
  const char* folder = NextString(strings, at, CONFIG_FOLDER_SIZE);
  const char* command = NextString(strings, at, sizeof sfx.command);
  NextString(strings, at, CONFIG_LIMIT);  // the third string is not used
  const char* intro = NextString(strings, at, INTRO_TEXT_SIZE);

  lstrcpy(sfx.targetFolder, folder);
  lstrcpy(sfx.command, command);
  if (*intro) {
    sfx.introText = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, INTRO_TEXT_SIZE));
    if (!sfx.introText) ShowHeaderCorrupt();
    lstrcpy(sfx.introText, intro);
  }
}
