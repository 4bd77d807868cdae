// File handles: flag words and the call sequences they turn into, error numbers, reads,
// writes, seeks, truncation and dates, on the platform double and on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include "fileio/file_io.h"
#include "support/scoped_seam.h"
#include "support/temp_dir.h"

namespace {

// The long-name decision outlives a single FileOpen, so it is reset on both sides of a test: no
// test starts with an answer that another one got from a differently configured seam, and none
// leaves its own behind.
class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetLongNameDecision(); }
  void TearDown() override { ResetLongNameDecision(); }
  TempDir dir;
};

// A missing file gives -1 and an empty one 0, so a test can tell "not created" from "truncated".
off_t SizeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// DosError starts at 77 and FileError at 0, so the expected 0 and 22 prove that FileOpen wrote
// both, although it made no call.
TEST_F(FileIoTest, RejectedFlagWordsFailWith22BeforeAnyCall) {
  // Each of these is refused on the flag word alone: nothing may reach the system.
  const uint16_t rejected[] = {0x8003, 0x800A, 0x8402, 0xC002, 0x8200, 0x0303, 0x8308};
  std::string name = dir.file("x");
  for (uint16_t flags : rejected) {
    ScopedSeam seam;
    FileError = 0;
    DosError = 77;
    EXPECT_EQ(FileOpen(name.c_str(), flags), -1) << std::hex << flags;
    EXPECT_EQ(FileError, 22) << std::hex << flags;
    EXPECT_EQ(DosError, 0) << std::hex << flags;
    EXPECT_TRUE(seam->dosCalls.empty()) << std::hex << flags;
  }
  // Seven refused opens later the file still does not exist, so none of them created it on the
  // way.
  EXPECT_EQ(SizeOf(name), -1);
}

// A name of 260 characters is turned down with the same error as a bad flag word, before the
// system sees a shortened form of it.
TEST_F(FileIoTest, NameTooLongForThePrivateCopyIsRefused) {
  ScopedSeam seam;
  std::string name(260, 'a');
  EXPECT_EQ(FileOpen(name.c_str(), OPEN_READ), -1);
  EXPECT_EQ(FileError, 22);
  EXPECT_TRUE(seam->dosCalls.empty());
}

// The two flag words of the program, on each kind of system, against a real file.
TEST_F(FileIoTest, FlagWordsTurnIntoTheRightCalls) {
  struct Case {
    uint16_t flags;
    int system;  // 0 long names, 1 long-name call answers 7100h, 2 version 3.10
    std::vector<WORD> calls;
  };
  // With long names one call opens, creates and truncates. The classic path needs three steps to
  // create: 3Ch gives the handle, 42h moves to the start and a zero-length 40h write cuts the file
  // there. System 1 tries the long-name call first and falls back on its 7100h answer; system 2
  // skips that attempt.
  const Case cases[] = {
      {OPEN_READ, 0, {0x716C}},
      {OPEN_CREATE_RW, 0, {0x716C}},
      {OPEN_READ, 1, {0x716C, 0x3D00}},
      {OPEN_CREATE_RW, 1, {0x716C, 0x3C00, 0x4200, 0x4000}},
      {OPEN_READ, 2, {0x3D00}},
      {OPEN_CREATE_RW, 2, {0x3C00, 0x4200, 0x4000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " system " << c.system);
    // Without this reset the first case's decision would hold for the later ones, and the version
    // 3.10 cases would still make the long-name call.
    ResetLongNameDecision();
    std::string name = dir.file("data");
    WriteFile(name, "existing contents");
    ScopedSeam seam;
    std::vector<DosRegs> seen;
    // The hook copies the registers as FileOpen passed them in, before the call changes them.
    // Returning false lets the call go on to be served, so the file is really opened.
    seam.AnswerDos([&](DosRegs& regs) {
      seen.push_back(regs);
      return false;
    });
    if (c.system == 1) seam.NoLongNames();
    if (c.system == 2) seam->version = 0x0A03;
    int16_t handle = FileOpen(name.c_str(), c.flags);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(seam->dosCalls, c.calls);
    if (c.calls[0] == 0x716C) {
      // Carry goes in set, so a system that returns without touching the flag is read as a failure
      // rather than a success.
      EXPECT_TRUE(seen[0].carry);
      // The low bits of BX are the access mode, 0 for reading and 2 for both directions, over a
      // sharing mode of 0x40. DX 0x01 opens an existing file; 0x12 joins 0x10, create if missing,
      // with 0x02, truncate if there.
      EXPECT_EQ(seen[0].bx, c.flags == OPEN_READ ? 0x40 : 0x42);
      EXPECT_EQ(seen[0].cx, 0);
      EXPECT_EQ(seen[0].dx, c.flags == OPEN_READ ? 0x01 : 0x12);
    }
    if (c.calls.back() == 0x4000) {
      EXPECT_EQ(seen.back().cx, 0);  // the zero-length write
    }
    EXPECT_EQ(FileClose(handle), 0);
    // "existing contents" is 17 bytes: reading leaves them alone, creating cuts them to 0 on each
    // path.
    EXPECT_EQ(SizeOf(name), c.flags == OPEN_READ ? 17 : 0);
  }
}

// The system tells a missing file (2) from a missing folder (3). FileError merges both into 2,
// while DosError keeps the difference.
TEST_F(FileIoTest, MissingFileIsNotFoundOnBothPaths) {
  for (bool longNames : {true, false}) {
    ResetLongNameDecision();
    ScopedSeam seam;
    if (!longNames) seam.NoLongNames();
    EXPECT_EQ(FileOpen(dir.file("missing").c_str(), OPEN_READ), -1);
    EXPECT_EQ(FileError, 2);
    EXPECT_EQ(DosError, 2);
    // A folder on the way that is missing is just as not found.
    EXPECT_EQ(FileOpen(dir.file("no/such/file").c_str(), OPEN_CREATE_RW), -1);
    EXPECT_EQ(FileError, 2);
    EXPECT_EQ(DosError, 3);
  }
}

// Only the "unsupported" answer leads to the classic calls. Access denied (5) is a real result, so
// a second attempt by 3Ch must not follow; the single recorded call shows that.
TEST_F(FileIoTest, LongNameFailureOtherThanUnsupportedIsFinal) {
  ScopedSeam seam;
  seam.FailDos(0x716C, 5);
  EXPECT_EQ(FileOpen(dir.file("f").c_str(), OPEN_CREATE_RW), -1);
  EXPECT_EQ(FileError, 13);
  EXPECT_EQ(DosError, 5);
  EXPECT_EQ(seam->dosCalls, std::vector<WORD>{0x716C});
}

TEST_F(FileIoTest, NameReachesTheSystemInOemFormAndCallerKeepsItsOwn) {
  ScopedSeam seam;
  std::string passed;
  // The name is copied inside the hook, since regs.ds may point at FileOpen's own copy, which need
  // not outlive the call. Answering with carry and code 2 makes the open fail, so there is no
  // handle to close.
  seam.AnswerDos([&](DosRegs& regs) {
    passed = static_cast<const char*>(regs.ds);
    regs.carry = true;
    regs.ax = 2;
    return true;
  });
  // A writable array, so that converting the slashes in place would show up in the comparison
  // below.
  char name[] = "folder/sub/file.txt";
  FileOpen(name, OPEN_READ);
  EXPECT_EQ(passed, "folder\\sub\\file.txt");
  EXPECT_STREQ(name, "folder/sub/file.txt");
}

TEST_F(FileIoTest, CreateOnMissingFileAndTruncateOnExisting) {
  for (bool longNames : {true, false}) {
    ResetLongNameDecision();
    ScopedSeam seam;
    if (!longNames) seam.NoLongNames();
    // Different names, so that the second round also starts from a file that does not exist.
    std::string name = dir.file(longNames ? "new-long" : "new-classic");
    int16_t handle = FileOpen(name.c_str(), OPEN_CREATE_RW);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(FileWrite(handle, "abcdef", 6), 6);
    EXPECT_EQ(FileClose(handle), 0);
    EXPECT_EQ(ReadFile(name), "abcdef");
    // The same flag word now meets a file of 6 bytes and must empty it.
    handle = FileOpen(name.c_str(), OPEN_CREATE_RW);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(FileClose(handle), 0);
    EXPECT_EQ(SizeOf(name), 0);
  }
}

TEST_F(FileIoTest, ReadWriteSeekOnARealFile) {
  std::string name = dir.file("rw");
  int16_t handle = FileOpen(name.c_str(), OPEN_CREATE_RW);
  ASSERT_GE(handle, 0);
  ASSERT_EQ(FileWrite(handle, "hello world", 11), 11);
  EXPECT_EQ(FileSeek(handle, 0, 0), 0);
  char buffer[32] = {};
  EXPECT_EQ(FileRead(handle, buffer, sizeof buffer), 11);
  EXPECT_STREQ(buffer, "hello world");

  // At the end: 0 bytes, and FileError keeps whatever it held.
  FileError = 77;
  EXPECT_EQ(FileRead(handle, buffer, sizeof buffer), 0);
  EXPECT_EQ(FileError, 77);

  EXPECT_EQ(FileSeek(handle, -5, 2), 6);
  EXPECT_EQ(FileSeek(handle, 2, 1), 8);
  // Past the end is no failure; a write there extends the file.
  EXPECT_EQ(FileSeek(handle, 20, 0), 20);
  EXPECT_EQ(FileWrite(handle, "!", 1), 1);
  // The length as DOS sees it, and as the system does once a call on the handle has handed
  // it what the layer below gathered.
  EXPECT_EQ(FileSeek(handle, 0, 2), 21);
  EXPECT_EQ(SizeOf(name), 21);

  // A zero-length write cuts the file at the current position; the buffer is not read.
  EXPECT_EQ(FileSeek(handle, 5, 0), 5);
  EXPECT_EQ(FileWrite(handle, nullptr, 0), 0);
  EXPECT_EQ(SizeOf(name), 5);

  // Whence above 2: refused before any call, DosError cleared first.
  {
    ScopedSeam seam;
    DosError = 9;
    EXPECT_EQ(static_cast<uint32_t>(FileSeek(handle, 0, 3)), 0xFFFFFFFFu);
    EXPECT_EQ(FileError, 22);
    EXPECT_EQ(DosError, 0);
    EXPECT_TRUE(seam->dosCalls.empty());
  }
  EXPECT_EQ(FileClose(handle), 0);
  EXPECT_EQ(ReadFile(name), "hello");

  // The handle is gone now.
  EXPECT_EQ(FileClose(handle), -1);
  EXPECT_EQ(FileError, 9);
  EXPECT_EQ(DosError, 6);
}

// From the start the offset is unsigned, so the whole 4 GiB of the pointer is reached (a
// sparse file stands in for a large one); relative offsets stay signed. FileSeekTo tells the
// position 0xFFFFFFFF, which FileSeek's result reads like a failure, from a refused seek.
TEST_F(FileIoTest, SeeksFromTheStartReachEvery32BitOffset) {
  std::string name = dir.file("sparse");
  // "last" starts at the highest offset that 32 bits can hold and runs beyond 4 GiB, hence a file
  // size that needs more than 32 bits.
  if (!WriteSparseFile(name, 0x100000004, {{0x80000000, "far"}, {0xFFFFFFFF, "last"}}))
    GTEST_SKIP() << "the file system here stores holes as data";
  int16_t handle = FileOpen(name.c_str(), OPEN_READ);
  ASSERT_GE(handle, 0);
  char buffer[4] = {};
  // As an int32_t this offset is negative. With whence 0 it must still mean 2 GiB from the start,
  // not a position before it.
  EXPECT_EQ(static_cast<uint32_t>(FileSeek(handle, static_cast<int32_t>(0x80000000u), 0)), 0x80000000u);
  EXPECT_EQ(FileRead(handle, buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "far");
  // Reading 3 bytes left the position at 0x80000003, so -3 leads back to 0x80000000.
  EXPECT_EQ(static_cast<uint32_t>(FileSeek(handle, -3, 1)), 0x80000000u);

  EXPECT_TRUE(FileSeekTo(handle, 0xFFFFFFFF));
  EXPECT_EQ(FileRead(handle, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "last");
  EXPECT_TRUE(FileSeekTo(handle, 0x80000000));
  {
    ScopedSeam seam;
    // 0x42 is the high byte of the 4200h seek call. The target is the one reached above, so the
    // false result can come only from the forced failure, not from the offset.
    seam.FailDos(0x42, 1);
    EXPECT_FALSE(FileSeekTo(handle, 0xFFFFFFFF));
    EXPECT_EQ(FileError, 9);
    EXPECT_EQ(DosError, 1);
  }
  EXPECT_EQ(FileClose(handle), 0);
}

// The extended seek reaches past 4 GiB from the start, from the current position and
// from the end; a position before the start fails and leaves the pointer where it was.
// Without the extended call (7100h), a move the 32-bit pointer can make is made by 42h,
// one past it fails with 22.
TEST_F(FileIoTest, ExtendedSeekReachesPastFourGib) {
  std::string name = dir.file("sparse");
  constexpr int64_t FAR = 0x140000000;  // 5 GiB
  if (!WriteSparseFile(name, FAR + 4, {{0x80000000, "mid"}, {FAR, "tail"}}))
    GTEST_SKIP() << "the file system here stores holes as data";
  int16_t handle = FileOpen(name.c_str(), OPEN_READ);
  ASSERT_GE(handle, 0);
  char buffer[4] = {};
  EXPECT_EQ(FileSeek64(handle, FAR, 0), FAR);
  EXPECT_EQ(FileRead(handle, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  EXPECT_EQ(FileTell64(handle), FAR + 4);
  EXPECT_EQ(FileSeek64(handle, -(FAR - 0x80000000) - 4, 1), 0x80000000);
  EXPECT_EQ(FileSeek64(handle, -4, 2), FAR);
  EXPECT_EQ(FileSeek64(handle, -FAR - 1, 1), -1);
  EXPECT_EQ(FileError, 9);
  EXPECT_EQ(FileTell64(handle), FAR);
  EXPECT_EQ(FileSeek64(handle, INT64_MAX, 1), -1);  // past the largest position
  EXPECT_EQ(FileTell64(handle), FAR);
  EXPECT_EQ(FileSeek64(handle, 0, 3), -1);
  EXPECT_EQ(FileError, 22);
  {
    ScopedSeam seam;
    seam.NoLongNames();
    EXPECT_EQ(FileSeek64(handle, 0x80000000, 0), 0x80000000);
    EXPECT_EQ(FileRead(handle, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "mid");
    EXPECT_EQ(FileSeek64(handle, FAR, 0), -1);
    EXPECT_EQ(FileError, 22);
    EXPECT_EQ(seam->dosCalls, (std::vector<WORD>{0x7142, 0x4200, 0x3F00, 0x7142}));
  }
  EXPECT_EQ(FileClose(handle), 0);
}

// Reads, writes, seeks and closes do not use the mapping of the open calls: code 5 gives 13 there
// but 9 here. DosError still holds the system's own code.
TEST_F(FileIoTest, FailedTransfersGive9WhateverTheCode) {
  struct Case {
    WORD function;
    WORD code;
  };
  const Case cases[] = {{0x3F, 5}, {0x40, 5}, {0x42, 1}, {0x3E, 6}, {0x40, 0x1F}};
  std::string name = dir.file("t");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.function);
    int16_t handle = FileOpen(name.c_str(), OPEN_CREATE_RW);
    ASSERT_GE(handle, 0);
    int32_t result;
    {
      ScopedSeam seam;
      seam.FailDos(c.function, c.code);
      char buffer[4] = {};
      switch (c.function) {
        case 0x3F: result = FileRead(handle, buffer, 4); break;
        case 0x40: result = FileWrite(handle, "abcd", 4); break;
        case 0x42: result = FileSeek(handle, 0, 0); break;
        default: result = FileClose(handle); break;
      }
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(FileError, 9);
    EXPECT_EQ(DosError, c.code);
    FileClose(handle);
  }
}

// The system reports success with 3 of 10 bytes written. FileWrite turns the lower count into -1
// and error 28, while DosError stays 0 because no call failed. The 3 bytes remain in the file.
TEST_F(FileIoTest, ShortWriteIsDiskFull) {
  std::string name = dir.file("short");
  int16_t handle = FileOpen(name.c_str(), OPEN_CREATE_RW);
  ASSERT_GE(handle, 0);
  {
    ScopedSeam seam;
    seam.ShortWrites(3);
    EXPECT_EQ(FileWrite(handle, "0123456789", 10), -1);
    EXPECT_EQ(FileError, 28);
    EXPECT_EQ(DosError, 0);
  }
  EXPECT_EQ(FileClose(handle), 0);
  EXPECT_EQ(ReadFile(name), "012");
}

// On the classic path the handle exists before the zero-length write fails. The caller gets -1 and
// could not close it, so FileOpen must. Its close must also leave the write's code 5 in DosError.
TEST_F(FileIoTest, FailedTruncationClosesTheHandle) {
  std::string name = dir.file("keep");
  WriteFile(name, "data");
  ScopedSeam seam;
  seam.NoLongNames();
  seam.FailDos(0x40, 5);
  EXPECT_EQ(FileOpen(name.c_str(), OPEN_CREATE_RW), -1);
  EXPECT_EQ(FileError, 13);
  EXPECT_EQ(DosError, 5);
  EXPECT_EQ(seam.CountCalls(0x3E), 1u);
}

TEST_F(FileIoTest, MapDosErrorTable) {
  // Codes 2 and 3 share one result, 4 has its own, and the other nonzero codes here fall to 13,
  // even 7100h. Code 0 is no failure: it returns 0 and clears the 99 in FileError.
  const std::pair<uint16_t, int16_t> table[] = {{0, 0}, {1, 13}, {2, 2}, {3, 2}, {4, 24}, {5, 13}, {18, 13}, {0x7100, 13}};
  for (auto [dos, expected] : table) {
    DosError = dos;
    FileError = 99;
    EXPECT_EQ(MapDosError(), dos == 0 ? 0 : -1) << dos;
    EXPECT_EQ(FileError, expected) << dos;
  }
}

TEST_F(FileIoTest, LongNameDecisionByVersionAndFlagsMadeOnce) {
  struct Case {
    DWORD version, flags;
    bool skip;
  };
  // The low byte is the major version and the next the minor, so 0x0A03 is 3.10 and 0x5F03 is
  // 3.95. Of these, only 3.10 without the NT flag skips the long-name calls; 3.0 does not. The
  // high word is ignored, as 0x12340A03 shows.
  const Case cases[] = {{0x0A03, 0, true}, {0x0A03, WF_WINNT, false}, {0x5F03, 0, false}, {0x0003, 0, false},
                        {0x12340A03, 0, true}};
  for (const Case& c : cases) {
    ResetLongNameDecision();
    ScopedSeam seam;
    seam->version = c.version;
    seam->winFlags = c.flags;
    EXPECT_EQ(NoLongNameApi(), c.skip) << std::hex << c.version;
    // Decided once: a different system later changes nothing.
    seam->version = c.skip ? 0x5F03 : 0x0A03;
    seam->winFlags = 0;
    EXPECT_EQ(NoLongNameApi(), c.skip) << std::hex << c.version;
  }
}

// Dates and times round trip through the file's modification time as local time; an
// impossible one is refused and leaves the time as it was.
TEST_F(FileIoTest, DateAndTimeSetTheModificationTime) {
  // Seven bits of years since 1980, four of month, five of day: 2000-02-29 is 20 << 9 | 2 << 5 |
  // 29 = 0x285D.
  auto date = [](int y, int m, int d) { return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d); };
  // Seconds are kept in steps of two, so 12:34:56 stores 28 in the low five bits and gives 0x645C.
  // The cases use even seconds, as an odd one would not survive the round trip.
  auto time = [](int h, int m, int s) { return static_cast<uint16_t>((h << 11) | (m << 5) | (s / 2)); };
  struct Case {
    uint16_t date, time;
    bool valid;
  };
  // 2107 is the last year that seven bits can reach. 2001-02-29 is refused while 2000-02-29
  // passes, so leap years count. The last case puts 30 in the seconds field, which would mean 60
  // seconds.
  const Case cases[] = {
      {date(1980, 1, 1), time(0, 0, 0), true},
      {date(2000, 2, 29), time(12, 34, 56), true},
      {date(2024, 12, 31), time(23, 59, 58), true},
      {date(2107, 12, 31), time(23, 59, 58), true},
      {date(2001, 0, 10), time(1, 0, 0), false},
      {date(2001, 13, 10), time(1, 0, 0), false},
      {date(2001, 5, 0), time(1, 0, 0), false},
      {date(2001, 2, 29), time(1, 0, 0), false},
      {date(2001, 4, 31), time(1, 0, 0), false},
      {date(2001, 5, 5), time(24, 0, 0), false},
      {date(2001, 5, 5), time(1, 60, 0), false},
      {date(2001, 5, 5), static_cast<uint16_t>(time(1, 0, 0) | 30), false},
  };
  std::string name = dir.file("dated");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.date << " " << c.time);
    int16_t handle = FileOpen(name.c_str(), OPEN_CREATE_RW);
    ASSERT_GE(handle, 0);
    // A known valid date goes in first, so a refused one can be seen to have changed nothing.
    ASSERT_EQ(SetFileDateTime(handle, date(1999, 9, 9), time(9, 9, 8)), 0);
    DosError = 0;
    FileError = 0;
    uint16_t result = SetFileDateTime(handle, c.date, c.time);
    EXPECT_EQ(result != 0, !c.valid);
    EXPECT_EQ(DosError, 0);
    EXPECT_EQ(FileError, 0);
    // The time is read after the close, so closing must not stamp the file anew.
    FileClose(handle);
    struct stat info {};
    ASSERT_EQ(stat(name.c_str(), &info), 0);
    tm local{};
    localtime_r(&info.st_mtime, &local);
    uint16_t expectDate = c.valid ? c.date : date(1999, 9, 9);
    uint16_t expectTime = c.valid ? c.time : time(9, 9, 8);
    EXPECT_EQ(local.tm_year + 1900, 1980 + (expectDate >> 9));
    EXPECT_EQ(local.tm_mon + 1, (expectDate >> 5) & 0x0F);
    EXPECT_EQ(local.tm_mday, expectDate & 0x1F);
    EXPECT_EQ(local.tm_hour, expectTime >> 11);
    EXPECT_EQ(local.tm_min, (expectTime >> 5) & 0x3F);
    EXPECT_EQ(local.tm_sec, (expectTime & 0x1F) * 2);
  }
}

// The system's code comes back as the result itself, and the two error variables keep their odd
// starting values. The date is a valid one (2000-01-01), so the request gets as far as the 57h
// call.
TEST_F(FileIoTest, SetFileDateTimeLeavesErrorNumbersAlone) {
  ScopedSeam seam;
  seam.FailDos(0x57, 6);
  DosError = 0x1234;
  FileError = 55;
  EXPECT_EQ(SetFileDateTime(3, 0x2821, 0), 6);
  EXPECT_EQ(DosError, 0x1234);
  EXPECT_EQ(FileError, 55);
}

}  // namespace
