// The DOS services that are the same on every system (see dos_services.h).
#include "platform/common/dos_services.h"

#include <bitset>
#include <cstring>

#include "platform/seam.h"

namespace dos_services {

namespace {

// The disk transfer area: the default is the 128 bytes the classic system keeps in the
// program segment prefix.
unsigned char defaultDta[128];
void* dta = defaultDta;

// The open search handles, one bit for each value a handle can take: less code than a
// list or a set.
std::bitset<0x10000> openSearches;
WORD nextSearch = 1;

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

// 71A1h: BX search handle.
void LongFindClose(DosRegs& regs) {
  if (!openSearches[regs.bx]) return Fail(regs, DOS_INVALID_HANDLE);
  openSearches[regs.bx] = false;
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
  dta = regs.ds ? regs.ds : defaultDta;
  Succeed(regs);
}

}  // namespace

bool ReadLongOpen(DosRegs& regs, LongOpenRequest* request) {
  request->access = regs.bx & 0x07;
  request->exists = regs.dx & 0x0F;
  request->create = regs.dx & 0x10;
  if (request->access > 2 || request->exists > 2 || (request->exists == 0 && !request->create)) {
    Fail(regs, DOS_INVALID_FUNCTION);
    return false;
  }
  if (request->exists == 2 && request->access == 0) {
    Fail(regs, DOS_INVALID_ACCESS);
    return false;
  }
  return true;
}

void Dispatch(const DosServiceTable& services, DosRegs& regs) {
  if (PlatformSeam* seam = CurrentSeam()) {
    seam->dosCalls.push_back(regs.ax);
    if (seam->dos && seam->dos(regs)) return;
  }
  BYTE function = static_cast<BYTE>(regs.ax >> 8);
  BYTE sub = static_cast<BYTE>(regs.ax & 0xFF);
  switch (function) {
    case 0x0E: return services.selectDrive(regs);
    case 0x1A: return SetDta(regs);
    case 0x2F: return GetDta(regs);
    case 0x39: return services.makeDir(regs);
    case 0x3B: return services.changeDir(regs);
    case 0x3C: return services.create(regs);
    case 0x3D: return services.open(regs);
    case 0x3E: return services.close(regs);
    case 0x3F: return services.read(regs);
    case 0x40: return services.write(regs);
    case 0x42: return services.seek(regs);
    case 0x4E: return services.findFirst(regs);
    case 0x57:
      if (sub <= 1) return services.fileTime(regs);
      return Fail(regs, DOS_INVALID_FUNCTION);
    case 0x71:
      switch (sub) {
        case 0x39: return services.makeDir(regs);
        case 0x3B: return services.changeDir(regs);
        case 0x42: return services.seek64(regs);
        case 0x4E: return services.longFindFirst(regs);
        case 0x60: return services.pathForm(regs);
        case 0x6C: return services.longOpen(regs);
        case 0xA0: return services.volumeInfo(regs);
        case 0xA1: return LongFindClose(regs);
        default: return Fail(regs, DOS_UNSUPPORTED);
      }
    default:
      return Fail(regs, DOS_INVALID_FUNCTION);
  }
}

char* AnswerLongFind(DosRegs& regs, const Found& found) {
  char* name = nullptr;
  if (auto* record = static_cast<unsigned char*>(regs.es)) {
    memset(record, 0, 318);
    PutDword(record, found.attributes);
    PutQword(record + 4, found.created);
    PutQword(record + 12, found.accessed);
    PutQword(record + 20, found.written);
    PutDword(record + 28, static_cast<DWORD>(found.size >> 32));
    PutDword(record + 32, static_cast<DWORD>(found.size));
    name = reinterpret_cast<char*>(record + 44);
  }
  while (nextSearch == 0 || openSearches[nextSearch]) ++nextSearch;
  openSearches[nextSearch] = true;
  regs.ax = nextSearch++;
  regs.cx = 0;  // every name converts without loss
  Succeed(regs);
  return name;
}

char* AnswerFind(DosRegs& regs, const Found& found) {
  auto* area = static_cast<unsigned char*>(dta);
  memset(area, 0, 43);
  area[21] = found.attributes;
  PutWord(area + 22, found.time);
  PutWord(area + 24, found.date);
  PutDword(area + 26, static_cast<DWORD>(found.size));
  Succeed(regs);
  return reinterpret_cast<char*>(area + 30);
}

}  // namespace dos_services
