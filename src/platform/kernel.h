// Kernel services: memory, the unwind, modules, system queries, DOS calls and text.
//
// Subsystem code reaches the operating system only through the declarations in this
// folder. Handles are opaque; widths that the stub relies on (16-bit words, 32-bit
// offsets) are kept at this boundary so that the POSIX layer and the real Win32 API can
// stand behind the same names.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using BOOL = int;
using UINT = unsigned int;
using ATOM = uint16_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;
using FARPROC = intptr_t (*)();

// ---------------------------------------------------------------------------------------
// Memory
//
// Local blocks are fixed: LocalAlloc hands out the block itself. Global blocks have a
// handle and are reached through GlobalLock; GlobalHandle finds the handle of a locked
// pointer again. Every block is zero-filled when a ZEROINIT flag is given. Failure is a
// null pointer or handle.
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

void* LocalAlloc(UINT flags, size_t size);
void* LocalFree(void* block);  // null when released
HGLOBAL GlobalAlloc(UINT flags, DWORD size);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // null when released
HGLOBAL GlobalHandle(const void* pointer);

// ---------------------------------------------------------------------------------------
// The unwind
//
// Catch arms a point and runs the body under it: the result is 0 when the body returns,
// or the code of a Throw that arrived while the body ran. Throw never returns; the
// innermost armed point receives it and every call in between is abandoned. The unwind is
// a jump back to where the point was armed (setjmp and longjmp): nothing in the frames
// passed over runs again, not even a destructor. So the code that a Throw can pass over
// holds nothing in its frames that would have to be released or put back (no strings,
// vectors or restorers); state that must be given back lives where the receiving side
// gives it back.
//
// An unwind must never cross frames of a dialog manager that our code does not own: the
// platform catches it at the window or dialog procedure boundary, ends the modal loop and
// raises it again once the loop has returned (platform/common/unwind_guard.h).
struct CATCHBUF {
  int depth = 0;  // how many Catch calls are active on this point
};

namespace unwind {

// An armed point, kept in the frame of the Catch (or procedure boundary) that armed it.
// The points form a stack through outer; a Throw lands on the innermost one.
struct Point {
  std::jmp_buf jump;
  Point* outer;
  // The unwind guard's nesting when the point was armed, given back when it is left.
  size_t level;
  int entries;
};

void Arm(Point& point);     // the point becomes the innermost
void Disarm(Point& point);  // its body has returned: the point before it is innermost again
int LandedCode();           // after a landing: the code thrown
[[noreturn]] void Raise(int code);  // to the innermost point

}  // namespace unwind

// Arms the jump buffer; 0 now, nonzero when a Throw lands. On Windows the C library's
// setjmp records the frame, so that longjmp would run the system's unwinder over the
// frames in between; without the frame it only jumps, as on POSIX.
#ifdef _WIN32
#define UNWIND_SET_POINT(buffer) _setjmp((buffer), nullptr)
#else
#define UNWIND_SET_POINT(buffer) setjmp(buffer)
#endif

// A function that calls setjmp is never inlined, so every Catch keeps a frame of its own
// for the point; the body's results reach the caller through its references.
template <class Body>
int Catch(CATCHBUF& point, Body&& body) {
  unwind::Point armed;
  unwind::Arm(armed);
  ++point.depth;
  if (UNWIND_SET_POINT(armed.jump) == 0) {
    body();
    unwind::Disarm(armed);
    --point.depth;
    return 0;
  }
  --point.depth;
  return unwind::LandedCode();
}

[[noreturn]] void Throw(CATCHBUF& point, int code);

// ---------------------------------------------------------------------------------------
// Modules, programs and the system
constexpr DWORD WF_WINNT = 0x4000;
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOW = 5;

DWORD GetVersion();   // low word: major version in the low byte, minor in the high byte
DWORD GetWinFlags();  // WF_WINNT on a system of the NT family
UINT SetErrorMode(UINT mode);
int GetModuleFileName(HINSTANCE module, char* buffer, int size);  // OEM form; length copied
HMODULE GetModuleHandle(const char* name);  // a loaded module whose file is name, or null
HINSTANCE LoadLibrary(const char* name);    // a value below 32 is a failure
FARPROC GetProcAddress(HMODULE module, const char* name);  // null when missing
UINT WinExec(const char* commandLine, UINT show);  // 31 or less is an error code
const char* GetDOSEnvironment();  // NAME=value strings, ended by an empty string
// On POSIX there is no Windows folder: the answer is the temporary folder (TMPDIR, else
// "/tmp"), the stub's last resort for a default target folder.
UINT GetWindowsDirectory(char* buffer, UINT size);
int GetProfileString(const char* section, const char* key, const char* fallback,
                     char* buffer, int size);  // characters copied
DWORD GetTickCount();  // milliseconds since an arbitrary start

// From here on, the file services note every file and folder they make (where, and its
// identity), so that once the program that the run started has ended, the program's entry
// removes them again: the files that are still the ones made, then the folders once
// empty; nothing else. For an archive whose files are needed only while its command runs.
void RecordMadeForCleanup();

// The system's own words for why the last WinExec did not start its program ("No such
// file or directory", "Permission denied"), or null when it has none to give.
const char* WinExecFailureReason();

// The console the program was started from, for the setup file's help, list and test
// report. ConsoleForReports says whether text written with WriteConsoleText reaches one
// (errors: on standard error, else on standard output). On Linux there is one unless the
// X11 front end shows the program, and for errors always; the terminal front end gives
// the terminal back first, for good. On Windows: the standard handles the program was
// given, else the console of the process that started it; none for a program started
// from the desktop. Without one the caller shows its text in a message box. Controls in
// the text other than line breaks reach the console as '?'.
BOOL ConsoleForReports(BOOL errors);
void WriteConsoleText(const char* text, BOOL errors);

// ---------------------------------------------------------------------------------------
// DOS services (interrupt 21h)
//
// The caller loads the registers, including the carry flag where a long-name call wants
// it set beforehand; the service answers in the same record. Pointer registers are given
// as pointers: ds is DS:DX or DS:SI (by function), es is ES:DI (or the ES:BX answer of
// function 2Fh). On failure carry is set and ax holds the DOS error code; 7100h answers a
// long-name function the system does not know.
struct DosRegs {
  WORD ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  void* ds = nullptr;
  void* es = nullptr;
  bool carry = false;
};

// The DOS error codes that the services answer with.
constexpr WORD DOS_INVALID_FUNCTION = 0x01;
constexpr WORD DOS_FILE_NOT_FOUND = 0x02;
constexpr WORD DOS_PATH_NOT_FOUND = 0x03;
constexpr WORD DOS_TOO_MANY_OPEN = 0x04;
constexpr WORD DOS_ACCESS_DENIED = 0x05;
constexpr WORD DOS_INVALID_HANDLE = 0x06;
constexpr WORD DOS_INVALID_ACCESS = 0x0C;
constexpr WORD DOS_INVALID_DATA = 0x0D;
constexpr WORD DOS_WRITE_FAULT = 0x1D;  // a write the disk refused after it was taken
constexpr WORD DOS_NO_MORE_FILES = 0x12;
constexpr WORD DOS_UNSUPPORTED = 0x7100;

void DOS3Call(DosRegs& regs);

// Paths hold at most 260 characters, counted as Windows counts them: UTF-16 units. Names
// travel in UTF-8, where such a character takes up to three bytes, so a buffer for a path
// and its NUL is PATH_BYTES long; the 7160h result is such a buffer. PathUnits counts the
// characters of a UTF-8 text so (a character beyond U+FFFF is two units, as in UTF-16;
// a byte of no character counts as one, except a stray continuation byte, and callers
// bound the bytes as well).
constexpr int PATH_UNITS = 260;
constexpr int PATH_BYTES = 3 * PATH_UNITS + 1;
// Counted eight bytes at a time while they are ASCII, as nearly every path is: each is a unit.
inline size_t PathUnits(const char* text) {
  auto p = reinterpret_cast<const unsigned char*>(text);
  size_t length = strlen(text), units = 0, i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t eight;
    memcpy(&eight, p + i, sizeof eight);
    if ((eight & 0x8080808080808080ull) == 0) {
      units += 8;
      continue;
    }
    for (size_t j = i; j < i + 8; ++j)
      if ((p[j] & 0xC0) != 0x80) units += p[j] >= 0xF0 ? 2 : 1;
  }
  for (; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80) units += p[i] >= 0xF0 ? 2 : 1;
  return units;
}

// The path anchor: the folder that an extraction pass writes into (OEM or ANSI form;
// empty or null: none). Below it, the services that create or write a file or make a
// folder (716Ch, 3Ch, 3Dh with write access, 39h, 7139h) refuse a path whose folder
// components are symbolic links or folders of another user than the running one, root
// or the anchor's owner (code 5), or that holds a ".." component, and they never follow
// a link as the final component (code 5). Everywhere, a creation that truncates (3Ch,
// 716Ch with action 2) replaces whatever non-folder is at the name: the old name is
// removed and a new file made exclusively; a name that cannot be removed fails (code 5).
// When the user chose the folder (chosenByUser), the anchor itself and the folders above
// it may be links and the anchor may belong to anyone. A folder that the user did not
// choose (the archive's own) is reached without following links but those of the running
// user or root, must belong to one of them, and so must every folder in which a folder on
// its way is made (code 5 otherwise); the answer is FALSE when that fails already now.
// Outside the anchor only the final-component rule applies. Finds
// (4Eh, 714Eh) report a link as found. Until the anchor is set again, a folder below it
// once reached stays the real folder it was, even if its name is replaced by a link later.
BOOL SetPathAnchor(const char* oemFolder, BOOL chosenByUser);

// True when a component of name is one the system reads as something other than a plain
// file name (a device, an alternate stream, a name it trims): such an entry is passed over.
// No name is special on POSIX.
BOOL IsSpecialName(const char* name);

// A secret (a typed password) is about to come into the program's memory: from here to
// its end the program leaves no core dump, which would keep the secret in a file. The
// programs it starts afterwards are not affected.
void HoldSecrets();

// The Unix mode of an entry, known only at its central header (mode: the high word of the
// external attributes of an entry made on Unix), for its target path (OEM form). It acts
// only on a regular file that this layer created at that path since the anchor was last
// set, that is, on a file the current pass wrote; anything else at the path is left alone.
// Execute bits of mode are added to the file's mode, less those of the umask; no other
// bit of mode is used. A mode that says symbolic link turns the file into a link to the
// name that it holds, when that name is relative and stays inside the anchor: only ".."
// components at its start, no more of them than there are folders between the anchor
// and the link. Otherwise the file stays as it is. Systems without such modes ignore it.
void ApplyUnixMode(const char* oemPath, WORD mode);

// ---------------------------------------------------------------------------------------
// Text
//
// wsprintf knows %s, %d (int, so a 16-bit value passes promoted) and %08lx (32-bit
// unsigned, zero-padded hex); the result is NUL-terminated and its length returned.
// wsprintfN writes at most size - 1 characters: a text longer than its buffer is cut.
int wsprintf(char* out, const char* format, ...);
int wsprintfN(char* out, size_t size, const char* format, ...);
char* lstrcpy(char* dest, const char* src);
char* lstrcpyn(char* dest, const char* src, int size);  // at most size - 1 characters
char* lstrcat(char* dest, const char* src);
int lstrlen(const char* text);
int lstrcmpi(const char* a, const char* b);  // 0 when equal, case ignored

// The two forms of a name: the OEM form that the file system sees and the ANSI form that
// the user sees. Source and destination may be the same buffer.
void AnsiToOem(const char* src, char* dest);
void OemToAnsi(const char* src, char* dest);
void AnsiToOemBuff(const char* src, char* dest, UINT length);
void OemToAnsiBuff(const char* src, char* dest, UINT length);
// An archive's entry name, stored in the OEM code page or, when utf8 is set, in UTF-8,
// turned in place into the OEM form of this system. FALSE when the result would not fit
// the buffer's size bytes (the name is then left as it was). Windows reads the OEM code
// page of the system; POSIX, whose names are UTF-8, reads code page 437 (the OEM code
// page of DOS and of English Windows) and writes its characters in UTF-8.
BOOL ZipNameToOem(char* name, UINT size, BOOL utf8);
// True when name is valid UTF-8 (shortest forms, no surrogates) with at least one byte
// over 0x7F: a name that an entry made on Unix carries in UTF-8 without saying so.
BOOL IsUtf8Name(const char* name);
// Makes an entry name (OEM form) one that the file system can hold: every control
// character (0x01-0x1F, 0x7F), and on Windows each of " * < > ? |, becomes '_'. TRUE
// when a character was replaced. Separators, ':' and bytes from 0x80 up stay as they are.
BOOL ReplaceUnheldNameChars(char* name);
