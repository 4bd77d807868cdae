// The DOS services that are the same on every system (see dos_services.h): every function
// is decoded from its registers and answered here, once; what touches files, names and
// folders is asked of the system's table (SystemFiles).
#include "platform/common/dos_services.h"

#include <bitset>
#include <cstring>

#include "format/little_endian.h"
#include "platform/seam.h"

namespace dos_services {

namespace {

// The disk transfer area: the default is the 128 bytes the classic system keeps in the
// program segment prefix.
unsigned char defaultDta[128];
// Kept across calls. AnswerFind writes 43 bytes here, so memory installed by SetDta must hold that
// many and outlive its use.
void* dta = defaultDta;

// The open search handles, one bit for each value a handle can take: less code than a
// list or a set.
std::bitset<0x10000> openSearches;
WORD nextSearch = 1;

// Low byte first whatever the host's byte order, and p needs no alignment: 0x1234 is stored as 34
// 12. The wider writers build on this one.
void PutWord(unsigned char* p, WORD v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void PutDword(unsigned char* p, DWORD v) {
  PutWord(p, static_cast<WORD>(v));
  PutWord(p + 2, static_cast<WORD>(v >> 16));
}
void PutQword(unsigned char* p, uint64_t v) {
  PutDword(p, static_cast<DWORD>(v));
  PutDword(p + 4, static_cast<DWORD>(v >> 32));
}

// Copies text into a buffer of size bytes, NUL included; a text that does not fit is cut
// before a whole character, never inside one.
void CopyName(const std::string& text, char* buffer, size_t size) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Answers with code: a failure when it is not 0.
void Finish(DosRegs& regs, WORD code) {
  if (code) return Fail(regs, code);
  Succeed(regs);
}

const char* PathIn(const void* p) { return p ? static_cast<const char*>(p) : ""; }

// --- handles ---------------------------------------------------------------------------

// 716Ch: BX open mode (access in bits 0-2), CX attributes, DX action (low nibble: 0 fail
// if it exists, 1 open, 2 truncate; 0x10 create when missing), DS:SI name. Answers the
// handle in AX and the action taken in CX (1 opened, 2 created, 3 replaced).
// 3Ch: create or truncate for reading and writing, CX attributes, DS:DX name.
// 3Dh: AL access mode (bits 0-2; the sharing bits are left to the system), DS:DX name.
void Open(const SystemFiles& files, DosRegs& regs, BYTE function) {
  OpenRequest request{PathIn(regs.ds), 2, WhenExists::Truncate, true, (regs.cx & 0x01) != 0};
  if (function == 0x3D) {
    request = OpenRequest{PathIn(regs.ds), regs.ax & 0x07, WhenExists::Open, false, false};
    if (request.access > 2) return Fail(regs, DOS_INVALID_ACCESS);
  } else if (function == 0x71) {
    int exists = regs.dx & 0x0F;
    request.access = regs.bx & 0x07;
    request.create = (regs.dx & 0x10) != 0;
    if (request.access > 2 || exists > 2 || (exists == 0 && !request.create)) return Fail(regs, DOS_INVALID_FUNCTION);
    if (exists == 2 && request.access == 0) return Fail(regs, DOS_INVALID_ACCESS);
    request.exists = exists == 0 ? WhenExists::Fail : exists == 1 ? WhenExists::Open : WhenExists::Truncate;
  }
  if (!*request.name) return Fail(regs, DOS_FILE_NOT_FOUND);
  Opened opened = files.open(request);
  if (opened.error) return Fail(regs, opened.error);
  regs.ax = opened.handle;
  if (function == 0x71) regs.cx = !opened.existed ? 2 : request.exists == WhenExists::Truncate ? 3 : 1;
  Succeed(regs);
}

// 3Fh: BX handle, CX count, DS:DX buffer; the count read in AX.
void Read(const SystemFiles& files, DosRegs& regs) {
  WORD done = 0;
  if (WORD code = files.read(regs.bx, regs.ds, regs.cx, done)) return Fail(regs, code);
  regs.ax = done;
  Succeed(regs);
}

// 40h: BX handle, CX count, DS:DX data; the count written in AX. A count of 0 sets the
// file's length to the current position. A full disk is no error to DOS: the count
// written comes back smaller.
void Write(const SystemFiles& files, DosRegs& regs) {
  WORD done = 0;
  WORD code = regs.cx == 0 ? files.setLength(regs.bx) : files.write(regs.bx, regs.ds, regs.cx, done);
  if (code) return Fail(regs, code);
  regs.ax = done;
  Succeed(regs);
}

// 42h: AL whence, CX:DX offset (high:low); the new position in DX:AX. Counted from the
// start the offset is unsigned, so the whole 4 GiB of a DOS file pointer can be reached;
// from the current position or the end it is signed. A file may be larger than a DOS
// file: a position beyond 4 GiB - 1, which DX:AX cannot hold, is answered with carry set,
// though the pointer stands there as a read past that point would leave it.
void Seek(const SystemFiles& files, DosRegs& regs) {
  int whence = regs.ax & 0xFF;
  if (whence > 2) return Fail(regs, DOS_INVALID_FUNCTION);
  uint32_t bits = (static_cast<uint32_t>(regs.cx) << 16) | regs.dx;
  int64_t offset = whence == 0 ? int64_t{bits} : int64_t{static_cast<int32_t>(bits)};
  uint64_t position = 0;
  if (files.seek(regs.bx, offset, whence, position) || position > UINT32_MAX) return Fail(regs, DOS_INVALID_FUNCTION);
  regs.ax = static_cast<WORD>(position & 0xFFFF);
  regs.dx = static_cast<WORD>((position >> 16) & 0xFFFF);
  Succeed(regs);
}

// 7142h, the extended seek: BX handle, CL whence, DS the signed 64-bit offset (8 bytes,
// little-endian), which the new position replaces. A position before the start is refused
// and moves nothing.
void Seek64(const SystemFiles& files, DosRegs& regs) {
  int whence = regs.cx & 0xFF;
  if (whence > 2 || !regs.ds) return Fail(regs, DOS_INVALID_FUNCTION);
  auto* buffer = static_cast<unsigned char*>(regs.ds);
  int64_t offset = static_cast<int64_t>(Get64(buffer));
  if (whence == 0 && offset < 0) return Fail(regs, DOS_INVALID_FUNCTION);
  uint64_t position = 0;
  if (files.seek(regs.bx, offset, whence, position) || position > uint64_t{INT64_MAX})
    return Fail(regs, DOS_INVALID_FUNCTION);
  Put64(buffer, position);
  Succeed(regs);
}

// 5700h get, 5701h set: CX time, DX date, packed, as local time. An impossible date or
// time is refused and leaves the file as it was.
void FileTime(const SystemFiles& files, DosRegs& regs, BYTE sub) {
  if (sub == 0) return Finish(regs, files.getTime(regs.bx, regs.dx, regs.cx));
  if (!ValidDateTime(regs.dx, regs.cx)) return Fail(regs, DOS_INVALID_DATA);
  Finish(regs, files.setTime(regs.bx, regs.dx, regs.cx));
}

// The functions that name a handle in BX.
bool TakesHandle(BYTE function, BYTE sub) {
  return function == 0x3E || function == 0x3F || function == 0x40 || function == 0x42 ||
         (function == 0x57 && sub <= 1) || (function == 0x71 && sub == 0x42);
}

// --- names and folders -----------------------------------------------------------------

// 39h and 7139h make, 3Bh and 713Bh change: DS:DX path.
void Folder(const SystemFiles& files, DosRegs& regs, BYTE function) {
  const char* path = PathIn(regs.ds);
  if (!*path) return Fail(regs, DOS_PATH_NOT_FOUND);
  if (function == 0x39) return Finish(regs, files.makeFolder(path));
  Finish(regs, files.changeFolder(path) ? DOS_PATH_NOT_FOUND : 0);
}

// The first entry at DS:DX, when the search attributes admit it: every hidden, system or
// folder bit of the entry must be allowed, and every required bit present. Returns 0 or
// the DOS code.
WORD FindFirst(const SystemFiles& files, DosRegs& regs, BYTE allowed, BYTE required, Found& found) {
  const char* path = PathIn(regs.ds);
  if (!*path) return DOS_FILE_NOT_FOUND;
  if (WORD code = files.find(path, found)) return code;
  constexpr BYTE SPECIAL = 0x02 | 0x04 | 0x10;  // hidden, system, folder
  BYTE special = found.attributes & SPECIAL;
  if ((special & ~allowed) != 0 || (found.attributes & required) != required) return DOS_FILE_NOT_FOUND;
  return 0;
}

// 714Eh: CL allowed attributes, CH required ones, SI time format (0: 64-bit file times),
// DS:DX path, ES:DI the 318-byte find-data record (when there is one; its name at 44, 260
// bytes). The search handle comes back in AX.
void LongFind(const SystemFiles& files, DosRegs& regs) {
  Found found{};
  WORD code = FindFirst(files, regs, static_cast<BYTE>(regs.cx), static_cast<BYTE>(regs.cx >> 8), found);
  if (code) return Fail(regs, code == DOS_NO_MORE_FILES ? DOS_FILE_NOT_FOUND : code);
  if (auto* record = static_cast<unsigned char*>(regs.es)) {
    memset(record, 0, 318);
    PutDword(record, found.attributes);
    PutQword(record + 4, found.created);
    PutQword(record + 12, found.accessed);
    PutQword(record + 20, found.written);
    PutDword(record + 28, static_cast<DWORD>(found.size >> 32));
    PutDword(record + 32, static_cast<DWORD>(found.size));
    CopyName(found.name, reinterpret_cast<char*>(record + 44), 260);
  }
  while (nextSearch == 0 || openSearches[nextSearch]) ++nextSearch;
  openSearches[nextSearch] = true;
  regs.ax = nextSearch++;
  regs.cx = 0;  // every name converts without loss
  Succeed(regs);
}

// 4Eh: CX attributes, DS:DX path; the 43-byte result goes into the disk transfer area
// (attribute at 21, time at 22, date at 24, size at 26, name at 30, 13 bytes).
void Find(const SystemFiles& files, DosRegs& regs) {
  Found found{};
  if (WORD code = FindFirst(files, regs, static_cast<BYTE>(regs.cx), 0, found)) return Fail(regs, code);
  auto* area = static_cast<unsigned char*>(dta);
  memset(area, 0, 43);
  area[21] = found.attributes;
  PutWord(area + 22, found.time);
  PutWord(area + 24, found.date);
  PutDword(area + 26, static_cast<DWORD>(found.size));
  CopyName(found.name, reinterpret_cast<char*>(area + 30), 13);
  Succeed(regs);
}

// 71A1h: BX search handle.
void LongFindClose(DosRegs& regs) {
  // bx is 16 bits wide, so it cannot index past the bitset. Handle 0 is never given out and fails
  // here.
  if (!openSearches[regs.bx]) return Fail(regs, DOS_INVALID_HANDLE);
  openSearches[regs.bx] = false;
  Succeed(regs);
}

// 7160h: CL 1 short form, 2 long form; DS:SI path, ES:DI result of PATH_BYTES. A path the
// system has no other form for (one that does not exist yet, or any path where a name has
// one form only) comes back as it is.
void PathForm(const SystemFiles& files, DosRegs& regs) {
  BYTE form = static_cast<BYTE>(regs.cx);
  if (form != 1 && form != 2) return Fail(regs, DOS_INVALID_FUNCTION);
  const char* path = static_cast<const char*>(regs.ds);
  char* result = static_cast<char*>(regs.es);
  if (!path || !result) return Fail(regs, DOS_PATH_NOT_FOUND);
  std::string answer = files.otherForm(path, form == 1);
  if (answer.empty() || answer.size() > PATH_BYTES - 1) answer.assign(path, strnlen(path, PATH_BYTES - 1));
  memmove(result, answer.data(), answer.size());
  result[answer.size()] = '\0';
  Succeed(regs);
}

// 0Eh: DL the drive (0 is A:). No such drive: the current one stays.
void SelectDrive(const SystemFiles& files, DosRegs& regs) {
  if (regs.dx <= 25) files.selectDrive(regs.dx);
  Succeed(regs);
}

// 71A0h: DS:DX root name, ES:DI file system name buffer of CX bytes. Answers BX flags,
// CX the longest name, DX the longest path.
void VolumeInfo(const SystemFiles& files, DosRegs& regs) {
  Volume volume;
  if (WORD code = files.volumeInfo(PathIn(regs.ds), volume)) return Fail(regs, code);
  if (auto* name = static_cast<char*>(regs.es); name && regs.cx > 0) CopyName(volume.fileSystem, name, regs.cx);
  regs.bx = volume.flags;
  regs.cx = volume.longestName;
  regs.dx = 260;
  Succeed(regs);
}

// 2Fh: the disk transfer address in ES:BX.
void GetDta(DosRegs& regs) {
  regs.es = dta;
  regs.bx = 0;
  Succeed(regs);
}

// 1Ah: DS:DX the new disk transfer area.
void SetDta(DosRegs& regs) {
  // A null pointer puts the default area back.
  dta = regs.ds ? regs.ds : defaultDta;
  Succeed(regs);
}

}  // namespace

bool ValidDateTime(WORD date, WORD time) {
  int day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
  int seconds2 = time & 0x1F, minute = (time >> 5) & 0x3F, hour = time >> 11;
  static const int daysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = daysIn[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last && hour <= 23 && minute <= 59 && seconds2 <= 29;
}

void Answer(const SystemFiles& files, DosRegs& regs) {
  if (PlatformSeam* seam = CurrentSeam()) {
    seam->dosCalls.push_back(regs.ax);
    if (seam->dos && seam->dos(regs)) return;
  }
  BYTE function = static_cast<BYTE>(regs.ax >> 8);
  BYTE sub = static_cast<BYTE>(regs.ax & 0xFF);
  if (TakesHandle(function, sub) && !files.ownsHandle(regs.bx)) return Fail(regs, DOS_INVALID_HANDLE);
  switch (function) {
    case 0x0E: return SelectDrive(files, regs);
    case 0x1A: return SetDta(regs);
    case 0x2F: return GetDta(regs);
    case 0x39:
    case 0x3B: return Folder(files, regs, function);
    case 0x3C:
    case 0x3D: return Open(files, regs, function);
    case 0x3E: return Finish(regs, files.close(regs.bx));
    case 0x3F: return Read(files, regs);
    case 0x40: return Write(files, regs);
    case 0x42: return Seek(files, regs);
    case 0x4E: return Find(files, regs);
    case 0x57:
      if (sub <= 1) return FileTime(files, regs, sub);
      return Fail(regs, DOS_INVALID_FUNCTION);
    case 0x71:
      switch (sub) {
        case 0x39:
        case 0x3B: return Folder(files, regs, sub);
        case 0x42: return Seek64(files, regs);
        case 0x4E: return LongFind(files, regs);
        case 0x60: return PathForm(files, regs);
        case 0x6C: return Open(files, regs, function);
        case 0xA0: return VolumeInfo(files, regs);
        case 0xA1: return LongFindClose(regs);
        default: return Fail(regs, DOS_UNSUPPORTED);
      }
    default:
      return Fail(regs, DOS_INVALID_FUNCTION);
  }
}

}  // namespace dos_services
