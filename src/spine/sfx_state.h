// The process-wide state that every part of the stub shares: one instance, zero at start.
//
// Widths are those the stub relies on: a 16-bit counter is uint16_t and wraps like one,
// a 16-bit flag is uint16_t, a 32-bit count is uint32_t. Texts are NUL-terminated; a
// buffer of n bytes holds at most n - 1 characters. Fields private to one subsystem
// (the decoder's InflateState, the cipher keys, FileError) live there.
#pragma once

#include <cstdint>

#include "format/sfx_format.h"
#include "format/zip_format.h"
#include "platform/platform.h"

// A path of at most 260 characters (UTF-16 units, PathUnits) in UTF-8, and its NUL.
constexpr int PATH_SIZE = PATH_BYTES;
constexpr int ENTRY_NAME_SIZE = PATH_BYTES;  // entryName: a stored name of up to 260 characters

// The record as the program was loaded with it, read through a volatile access so that
// the compiler cannot fold the values the building tool has not yet written.
SfxHeader StubHeader();

// The header as it lies in the stub's writable data (tests may set its fields), and a
// copy of it read byte by byte through that volatile access.
volatile SfxHeader& StubHeaderData();
// The spare bytes behind the header (SFX_HEADER_SPARE of them), for tests.
volatile uint8_t* StubHeaderSpare();

// The end record's offset and the entries' total size: the header's 32-bit fields, or the
// 64-bit values behind the header where the archive needs them (SfxWideFields).
uint64_t StubEndRecordOffset();
uint64_t StubTotalSize();

struct SfxState {
  // --- start-up and configuration ---------------------------------------------------
  HINSTANCE instance;
  char selfPath[PATH_SIZE];  // own file: full, long, ANSI
  char* messageBuffer;       // 500-byte global block for formatted messages
  char* messageBlock;        // MESSAGE_BLOCK_SIZE bytes: the inflated message table
  char* introText;           // 514-byte block or null: the start-up text
  char targetFolder[PATH_SIZE + 1];
  // The target folder is the user's choice: named on the command line, typed into the
  // dialog's field, or TEMP. Clear for the archive's own folder, which another user may
  // have made first where folders are shared.
  uint16_t targetChosen;
  char command[100];
  char runLabel[100];
  uint16_t autoMode;
  uint16_t overwriteAll;
  uint16_t askPassword;  // also entryEncrypted during a pass
  uint16_t skip3dControls;
  uint16_t versionWord;  // low word of GetVersion

  // --- files, dialog and unwinding ----------------------------------------------------
  int16_t archiveFile;  // 0 = not open
  int16_t outputFile;   // 0 = not open
  HWND mainDialog;
  CATCHBUF unwindPoint;
  char* password;  // global block or null

  // --- extraction pass -------------------------------------------------------------------
  uint16_t extracting;
  uint32_t filesExtracted;  // an archive may hold more than 65535 entries (zip64)
  uint64_t bytesDone;       // 64-bit, as the sizes of zip64 entries
  uint64_t bytesShown;
  uint16_t meterShown;
  uint16_t meterTimer;

  // --- how the run went, for the exit status (see ExitStatus) --------------------------
  uint16_t lastPass;      // PASS_NONE, PASS_RAN_TO_END or PASS_STOPPED: the latest pass
  uint16_t stopBoxShown;  // a box with the stop sign was shown
  uint16_t commandRun;    // COMMAND_NONE, COMMAND_STARTED or COMMAND_NOT_STARTED

  // --- the setup file's own switches (startup/setup_switches.cpp) ---------------------
  uint16_t setupRequest;  // SETUP_PASS, SETUP_HELP, SETUP_LIST, SETUP_TEST or SETUP_BAD_SWITCH
  uint16_t noRun;         // --norun: the run check box starts clear
  const char* commandArguments;  // the words after "--", as the command line holds them; or null
  const char* badSwitch;  // the unknown two-dash switch, for the usage's first line
  uint16_t passKind;      // PASS_WRITES, PASS_TESTS or PASS_LISTS: what the next pass does

  // --- current entry ---------------------------------------------------------------------
  LocalFileHeader localHeader;
  uint64_t compressedLeft;  // zip64: the entry's data may pass 4 GiB
  uint16_t entryHasDescriptor;
  char entryName[ENTRY_NAME_SIZE];
  char entryNameAnsi[PATH_SIZE];

  // --- decoder and checksum ----------------------------------------------------------
  uint8_t* decodeWindow;  // 32776 bytes
  uint8_t* inputBuffer;   // 2068 bytes, 2048 used
  uint8_t* outputBuffer;  // 2068 bytes, 2048 used
  uint8_t* inputNext;
  int16_t inputLeft;
  uint8_t* outputNext;
  uint16_t outputCount;
  uint16_t memoryOutput;
  uint32_t runningCrc;
  uint32_t crcTable[256];
};

extern SfxState sfx;

// Values of lastPass and commandRun.
constexpr uint16_t PASS_NONE = 0;
constexpr uint16_t PASS_RAN_TO_END = 1;
constexpr uint16_t PASS_STOPPED = 2;  // cancelled, aborted or failed
constexpr uint16_t COMMAND_NONE = 0;
constexpr uint16_t COMMAND_STARTED = 1;
constexpr uint16_t COMMAND_NOT_STARTED = 2;  // asked for, but the folder or the start failed

// Values of setupRequest: what the run does instead of its dialog, if anything.
constexpr uint16_t SETUP_PASS = 0;  // the dialog and its pass, as always
constexpr uint16_t SETUP_HELP = 1;
constexpr uint16_t SETUP_LIST = 2;
constexpr uint16_t SETUP_TEST = 3;
constexpr uint16_t SETUP_BAD_SWITCH = 4;

// Values of passKind. A test decodes and checks every entry but writes nothing, a list
// reports each entry's name, size and date and decodes nothing.
constexpr uint16_t PASS_WRITES = 0;
constexpr uint16_t PASS_TESTS = 1;
constexpr uint16_t PASS_LISTS = 2;

// entryEncrypted is the same word as askPassword.
inline uint16_t& EntryEncrypted() { return sfx.askPassword; }

// The caption of every message box and the first part of the main dialog's caption.
extern const char title[38];

// The stub's sizes of its working blocks.
constexpr uint32_t DECODE_WINDOW_SIZE = 32776;
constexpr uint32_t IO_BUFFER_SIZE = 2068;
constexpr uint16_t IO_PIECE = 2048;
constexpr uint32_t MESSAGE_BUFFER_SIZE = 500;
