// The DOS services on every system: DOS3Call's dispatch by function number, the decoding
// of every function's registers and its answer, the disk transfer area, the search handles
// and the byte layout of what a find hands back. What touches files, names and folders each
// system supplies in a typed table (SystemFiles); the rest is the same on all of them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel.h"

namespace dos_services {

inline void Fail(DosRegs& regs, WORD code) {
  regs.carry = true;
  regs.ax = code;
}
inline void Succeed(DosRegs& regs) { regs.carry = false; }

// A file that a find found, in DOS terms.
struct Found {
  BYTE attributes;                      // read-only, hidden, system, folder, archive
  uint64_t created, accessed, written;  // 100 ns steps since 1601
  uint64_t size;
  WORD date, time;                      // written, in the DOS form
  std::string name;                     // as the DOS caller sees it, without its folder
};

// What an open asks for: the name (a DOS name, either separator), the access (0 read,
// 1 write, 2 both), what to do when the file exists (fail, open it as it is, or make it
// empty) and whether to make it when it is missing; readOnly is the attribute a file made
// here gets.
enum class WhenExists { Fail, Open, Truncate };
struct OpenRequest {
  const char* name;
  int access;
  WhenExists exists;
  bool create;
  bool readOnly;
};
// What an open did: the new handle, or the DOS code; whether the name was there before.
struct Opened {
  WORD handle = 0;
  WORD error = 0;
  bool existed = false;
};

// The volume of a root: its file system's name, the DOS flags (0x4000 long names, 0x0002
// case kept, 0x0001 case matters) and the longest name.
struct Volume {
  std::string fileSystem;
  WORD flags = 0;
  WORD longestName = 0;
};

// What each system supplies to the DOS services: its files, names and folders, in plain
// types. DOS3Call decodes the registers, checks what can be checked without the system
// and answers; these do the rest. Every entry returns 0 or the DOS code of its failure.
// The handle entries are called only for a handle that ownsHandle accepts; the path
// entries never with an empty path.
struct SystemFiles {
  bool (*ownsHandle)(WORD handle);  // one that open gave and close has not taken back
  Opened (*open)(const OpenRequest& request);
  WORD (*close)(WORD handle);
  // Fewer than count bytes only at the end of the file.
  WORD (*read)(WORD handle, void* data, WORD count, WORD& done);
  // Fewer than count bytes, with 0 returned: the disk is full (DOS reports no error then).
  WORD (*write)(WORD handle, const void* data, WORD count, WORD& done);
  WORD (*setLength)(WORD handle);  // the end of the file at the current position
  // whence 0 from the start, 1 from the current position, 2 from the end.
  WORD (*seek)(WORD handle, int64_t offset, int whence, uint64_t& position);
  WORD (*getTime)(WORD handle, WORD& date, WORD& time);  // last written, local DOS form
  WORD (*setTime)(WORD handle, WORD date, WORD time);    // a date and time that exist
  WORD (*makeFolder)(const char* path);
  WORD (*changeFolder)(const char* path);
  WORD (*find)(const char* path, Found& found);  // the first entry the path names
  // The short (shortForm) or long form of path, or empty when the system has no other.
  std::string (*otherForm)(const char* path, bool shortForm);
  void (*selectDrive)(WORD drive);  // 0 is A:, up to 25
  WORD (*volumeInfo)(const char* root, Volume& volume);
};

// DOS3Call: the test seam first, then the function in AH (and AL for 57h and 71h).
void Answer(const SystemFiles& files, DosRegs& regs);

// Whether a packed DOS date and time name a moment that exists (31 February does not).
bool ValidDateTime(WORD date, WORD time);

}  // namespace dos_services
