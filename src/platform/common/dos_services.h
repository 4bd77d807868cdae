// What the DOS services are on every system: DOS3Call's dispatch by function number, the
// answers, the disk transfer area, the search handles and the byte layout of what a find
// hands back. Each system answers the services that touch its files and names through a
// table of its own (DosServiceTable); what is here is the same on all of them.
#pragma once

#include <cstdint>

#include "platform/kernel.h"

namespace dos_services {

inline void Fail(DosRegs& regs, WORD code) {
  regs.carry = true;
  regs.ax = code;
}
inline void Succeed(DosRegs& regs) { regs.carry = false; }

// The services a system answers itself.
struct DosServiceTable {
  void (*selectDrive)(DosRegs&);    // 0Eh
  void (*makeDir)(DosRegs&);        // 39h, 7139h
  void (*changeDir)(DosRegs&);      // 3Bh, 713Bh
  void (*create)(DosRegs&);         // 3Ch
  void (*open)(DosRegs&);           // 3Dh
  void (*close)(DosRegs&);          // 3Eh
  void (*read)(DosRegs&);           // 3Fh
  void (*write)(DosRegs&);          // 40h
  void (*seek)(DosRegs&);           // 42h
  void (*findFirst)(DosRegs&);      // 4Eh
  void (*fileTime)(DosRegs&);       // 5700h get, 5701h set
  void (*longFindFirst)(DosRegs&);  // 714Eh
  void (*pathForm)(DosRegs&);       // 7160h
  void (*longOpen)(DosRegs&);       // 716Ch
  void (*volumeInfo)(DosRegs&);     // 71A0h
  // 7142h, the extended seek: BX handle, CL whence, DS the signed 64-bit offset (8 bytes,
  // little-endian), replaced there by the new position.
  void (*seek64)(DosRegs&);
};

// DOS3Call: the test seam first, then the function in AH (and AL for 57h and 71h).
void Dispatch(const DosServiceTable& services, DosRegs& regs);

// 716Ch's request: BX open mode (access in bits 0-2), DX action (low nibble: 0 fail if the
// file exists, 1 open it, 2 truncate it; 0x10 create it when missing).
struct LongOpenRequest {
  int access;   // 0 read, 1 write, 2 both
  int exists;   // 0, 1 or 2 as above
  bool create;
};
// Reads the request; false, with the error answered, when it asks for nothing possible.
bool ReadLongOpen(DosRegs& regs, LongOpenRequest* request);
// The action taken, answered in CX: 1 opened, 2 created, 3 replaced.
inline WORD LongOpenAction(const LongOpenRequest& request, bool existed) {
  return !existed ? 2 : request.exists == 2 ? 3 : 1;
}

// A file that a find found, in DOS terms.
struct Found {
  BYTE attributes;                      // read-only, hidden, system, folder, archive
  uint64_t created, accessed, written;  // 100 ns steps since 1601
  uint64_t size;
  WORD date, time;                      // written, in the DOS form
};

// 714Eh's answer: the 318-byte find-data record at ES:DI (when there is one) but its name,
// and a new search handle in AX. Returns where the name goes (260 bytes), or null.
char* AnswerLongFind(DosRegs& regs, const Found& found);
// 4Eh's answer: the 43-byte result in the disk transfer area but its name (attribute at
// 21, time at 22, date at 24, size at 26). Returns where the name goes (13 bytes).
char* AnswerFind(DosRegs& regs, const Found& found);

}  // namespace dos_services
