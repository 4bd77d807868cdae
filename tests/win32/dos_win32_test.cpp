// The DOS services on Windows, run under Wine (or Windows): open modes and their DOS error
// codes, date and time through the DOS packing and local time, long names, and the names
// the path anchor refuses below the target folder (devices, streams, trimmed names, '..').
// Real files in a fresh folder under TEMP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/kernel.h"

namespace {

DosRegs Call(WORD ax, const std::string& path, WORD bx = 0, WORD cx = 0, WORD dx = 0, void* data = nullptr) {
  DosRegs regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  regs.ds = data ? data : const_cast<char*>(path.c_str());
  regs.carry = (ax >> 8) == 0x71;
  DOS3Call(regs);
  return regs;
}

DosRegs OnHandle(WORD ax, WORD handle, WORD cx = 0, WORD dx = 0, void* data = nullptr) {
  return Call(ax, "", handle, cx, dx, data);
}

// The DOS code of a failed call, 0 for success; a handle that came back is closed.
WORD Outcome(const DosRegs& regs, WORD ax) {
  if (regs.carry) return regs.ax;
  if (ax == 0x3C00 || (ax >> 8) == 0x3D || ax == 0x716C) OnHandle(0x3E00, regs.ax);
  return 0;
}

class DosWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* temp = std::getenv("TEMP");
    ASSERT_NE(temp, nullptr);
    folder = std::string(temp) + "\\sfx-dos-test-" + std::to_string(std::rand());
    ASSERT_EQ(Outcome(Call(0x7139, folder), 0x7139), 0);
  }
  void TearDown() override { SetPathAnchor("", TRUE); }

  std::string In(const std::string& name) const { return folder + "\\" + name; }

  WORD MakeFile(const std::string& path, const std::string& text) {
    DosRegs created = Call(0x3C00, path);
    if (created.carry) return created.ax;
    WORD handle = created.ax;
    DosRegs written = OnHandle(0x4000, handle, static_cast<WORD>(text.size()), 0, const_cast<char*>(text.data()));
    OnHandle(0x3E00, handle);
    return written.carry ? written.ax : 0;
  }

  std::string folder;
};

TEST_F(DosWin32Test, WriteReadAndSeekOnOneFile) {
  ASSERT_EQ(MakeFile(In("data.bin"), "0123456789"), 0);
  DosRegs opened = Call(0x3D00, In("data.bin"));
  ASSERT_FALSE(opened.carry);
  WORD handle = opened.ax;
  DosRegs end = OnHandle(0x4202, handle);  // to the end: the length in DX:AX
  EXPECT_FALSE(end.carry);
  EXPECT_EQ(end.ax, 10);
  EXPECT_EQ(end.dx, 0);
  OnHandle(0x4200, handle, 0, 4);
  char buffer[16] = {};
  DosRegs read = OnHandle(0x3F00, handle, sizeof buffer, 0, buffer);
  EXPECT_FALSE(read.carry);
  EXPECT_EQ(std::string(buffer, read.ax), "456789");
  // Opened for reading only: a write is refused.
  DosRegs write = OnHandle(0x4000, handle, 1, 0, buffer);
  EXPECT_TRUE(write.carry);
  EXPECT_EQ(write.ax, 5);
  EXPECT_EQ(Outcome(OnHandle(0x3E00, handle), 0x3E00), 0);
  EXPECT_EQ(OnHandle(0x3E00, handle).ax, 6) << "a closed handle is invalid";
}

// 7142h: the extended seek with its 64-bit position in the buffer at DS, past 4 GiB, where
// the 32-bit seek (42h) cannot answer; a position before the start is refused.
TEST_F(DosWin32Test, ExtendedSeekPastFourGib) {
  DosRegs created = Call(0x3C00, In("large.bin"));
  ASSERT_FALSE(created.carry);
  WORD handle = created.ax;
  auto seek64 = [handle](int64_t offset, WORD whence, uint64_t& position) {
    unsigned char buffer[8];
    for (int i = 0; i < 8; ++i) buffer[i] = static_cast<unsigned char>(static_cast<uint64_t>(offset) >> (8 * i));
    DosRegs regs = OnHandle(0x7142, handle, whence, 0, buffer);
    position = 0;
    for (int i = 0; i < 8; ++i) position |= static_cast<uint64_t>(buffer[i]) << (8 * i);
    return !regs.carry;
  };
  constexpr uint64_t FAR = 5ull << 30;
  uint64_t position = 0;
  ASSERT_TRUE(seek64(static_cast<int64_t>(FAR), 0, position));
  EXPECT_EQ(position, FAR);
  char tail[] = "tail";
  DosRegs written = OnHandle(0x4000, handle, 4, 0, tail);
  EXPECT_FALSE(written.carry);
  EXPECT_EQ(written.ax, 4);
  EXPECT_TRUE(seek64(-4, 2, position));
  EXPECT_EQ(position, FAR);
  EXPECT_TRUE(OnHandle(0x4202, handle).carry) << "the 32-bit seek cannot answer 5 GiB";
  EXPECT_FALSE(seek64(-static_cast<int64_t>(FAR) - 5, 2, position));
  EXPECT_TRUE(seek64(0, 1, position));
  EXPECT_EQ(position, FAR + 4) << "a refused seek leaves the pointer";
  EXPECT_EQ(Outcome(OnHandle(0x3E00, handle), 0x3E00), 0);
}

// The byte at offset of the files the piece tests write: no two pieces alike.
unsigned char PatternAt(size_t offset) { return static_cast<unsigned char>((offset * 7 + offset / 2048) & 0xFF); }

// A file written in 2048-byte pieces, far more than the buffers below the services hold,
// with a reader of the same file opened while the writer still holds gathered bytes; then
// reads of every size and seeks from the start, from here (back and forward, inside and
// outside what was read ahead) and from the end each see exactly the bytes written there.
TEST_F(DosWin32Test, ReadsAndSeeksSeeEveryWrittenPiece) {
  constexpr size_t PIECE = 2048, PIECES = 300;  // 600 KiB
  DosRegs created = Call(0x3C00, In("pieces.bin"));
  ASSERT_FALSE(created.carry);
  WORD writer = created.ax;
  std::string piece(PIECE, '\0');
  for (size_t i = 0; i < PIECES; ++i) {
    for (size_t j = 0; j < PIECE; ++j) piece[j] = static_cast<char>(PatternAt(i * PIECE + j));
    DosRegs written = OnHandle(0x4000, writer, PIECE, 0, piece.data());
    ASSERT_FALSE(written.carry);
    ASSERT_EQ(written.ax, PIECE);
    if (i == 100) {  // 200 KiB out, part of it gathered: a reader sees it all
      DosRegs opened = Call(0x3D00, In("pieces.bin"));
      ASSERT_FALSE(opened.carry);
      DosRegs end = OnHandle(0x4202, opened.ax);
      EXPECT_EQ(end.ax + (size_t{end.dx} << 16), (i + 1) * PIECE);
      std::string last(PIECE, '\0');
      DosRegs to = OnHandle(0x4200, opened.ax, static_cast<WORD>(i * PIECE >> 16), static_cast<WORD>(i * PIECE & 0xFFFF));
      EXPECT_FALSE(to.carry);
      DosRegs read = OnHandle(0x3F00, opened.ax, PIECE, 0, last.data());
      EXPECT_EQ(read.ax, PIECE);
      EXPECT_EQ(last, piece);
      EXPECT_EQ(Outcome(OnHandle(0x3E00, opened.ax), 0x3E00), 0);
    }
  }
  ASSERT_EQ(Outcome(OnHandle(0x3E00, writer), 0x3E00), 0);

  DosRegs opened = Call(0x3D00, In("pieces.bin"));
  ASSERT_FALSE(opened.carry);
  WORD reader = opened.ax;
  size_t at = 0;
  auto seek = [&](WORD ax, int64_t offset) {
    auto bits = static_cast<uint32_t>(offset);
    DosRegs regs = OnHandle(ax, reader, static_cast<WORD>(bits >> 16), static_cast<WORD>(bits & 0xFFFF));
    EXPECT_FALSE(regs.carry) << std::hex << ax << " " << std::dec << offset;
    at = regs.ax + (size_t{regs.dx} << 16);
  };
  auto expectRead = [&](size_t count) {
    std::string got(count, '\0');
    DosRegs regs = OnHandle(0x3F00, reader, static_cast<WORD>(count), 0, got.data());
    ASSERT_FALSE(regs.carry);
    size_t want = at >= PIECES * PIECE ? 0 : std::min(count, PIECES * PIECE - at);
    ASSERT_EQ(regs.ax, want) << "at " << at;
    for (size_t j = 0; j < want; ++j) ASSERT_EQ(static_cast<unsigned char>(got[j]), PatternAt(at + j)) << "at " << at + j;
    at += want;
  };
  struct Step {
    WORD seekAx;  // 0: no seek
    int64_t offset;
    size_t count;
  };
  const Step steps[] = {
      {0, 0, 1},          {0, 0, 2047},      {0, 0, 65535},      {0x4201, -60000, 3000},  // back out of the buffer
      {0x4201, 100, 10},  {0x4201, -10, 10}, {0x4201, 65536, 512}, {0x4200, 5, 60000},
      {0x4200, 614390, 100},  // past the end: a short count
      {0x4202, -65537, 65535}, {0x4202, 0, 16}, {0x4200, 0, 40000},  {0x4201, 0, 40000},
  };
  for (const Step& step : steps) {
    if (step.seekAx) seek(step.seekAx, step.offset);
    expectRead(step.count);
  }
  EXPECT_EQ(Outcome(OnHandle(0x3E00, reader), 0x3E00), 0);
}

// Gathered writes the disk refuses, on a small file system: SFX_SMALL_DISK names an empty
// folder on one of 200 KiB (a tmpfs the test runner mounts, through Wine's Z: drive). The
// pieces are taken until the buffer's second hand-over finds the disk full: that write,
// and no earlier one, answers a short count. A file whose gathered bytes find no room
// when another service hands them over learns it at its next write; one whose close hands
// them over fails the close with the write fault.
TEST_F(DosWin32Test, RefusedGatheredWritesReachTheirOwnFilesCalls) {
  const char* small = std::getenv("SFX_SMALL_DISK");
  if (!small) GTEST_SKIP() << "SFX_SMALL_DISK (a folder on a 200 KiB file system) is not set";
  std::string disk(small);
  constexpr WORD PIECE = 2048;
  std::string piece(PIECE, 'x');
  auto write = [&](WORD handle) { return OnHandle(0x4000, handle, PIECE, 0, piece.data()); };

  DosRegs created = Call(0x3C00, disk + "\\fills.bin");
  ASSERT_FALSE(created.carry);
  WORD fills = created.ax;
  size_t first = 0;  // the first piece not taken whole
  for (; first < 200; ++first) {
    DosRegs regs = write(fills);
    ASSERT_FALSE(regs.carry) << "a full disk is a short count";
    if (regs.ax != PIECE) {
      EXPECT_EQ(regs.ax, 0) << "none of a refused write's bytes are known to be on disk";
      break;
    }
  }
  EXPECT_EQ(first, 127u) << "the write that filled the buffer a second time (256 KiB) finds the disk full";
  EXPECT_EQ(Outcome(OnHandle(0x3E00, fills), 0x3E00), 0) << "the refusal was reported already";

  created = Call(0x3C00, disk + "\\later.bin");
  ASSERT_FALSE(created.carry);
  WORD later = created.ax;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(write(later).ax, PIECE) << "gathered, not yet refused";
  DosRegs stamp = OnHandle(0x5700, later);  // hands the gathered bytes over
  EXPECT_FALSE(stamp.carry);
  DosRegs next = write(later);
  EXPECT_FALSE(next.carry);
  EXPECT_EQ(next.ax, 0) << "the next write reports the bytes the disk refused";
  EXPECT_EQ(Outcome(OnHandle(0x3E00, later), 0x3E00), 0);

  created = Call(0x3C00, disk + "\\closed.bin");
  ASSERT_FALSE(created.carry);
  WORD closed = created.ax;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(write(closed).ax, PIECE);
  DosRegs close = OnHandle(0x3E00, closed);
  EXPECT_TRUE(close.carry) << "the close hands the bytes over and fails";
  EXPECT_EQ(close.ax, DOS_WRITE_FAULT);
  EXPECT_EQ(OnHandle(0x3E00, closed).ax, 6) << "the handle is closed all the same";
}

struct OpenCase {
  const char* name;
  WORD ax;
  const char* path;  // in the test folder
  WORD code;
};

class DosWin32Codes : public DosWin32Test, public testing::WithParamInterface<OpenCase> {};

TEST_P(DosWin32Codes, AnswersTheDosCode) {
  ASSERT_EQ(MakeFile(In("present.txt"), "x"), 0);
  const OpenCase& c = GetParam();
  std::string path = c.path[0] ? In(c.path) : std::string();
  EXPECT_EQ(Outcome(Call(c.ax, path), c.ax), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Opens, DosWin32Codes,
    testing::Values(OpenCase{"ReadExisting", 0x3D00, "present.txt", 0},
                    OpenCase{"ReadWriteExisting", 0x3D02, "present.txt", 0},
                    OpenCase{"BadAccessMode", 0x3D03, "present.txt", 0x0C},
                    OpenCase{"MissingFile", 0x3D00, "absent.txt", 2},
                    OpenCase{"MissingFolder", 0x3D00, "nowhere\\absent.txt", 3},
                    OpenCase{"EmptyName", 0x3D00, "", 2},
                    OpenCase{"FolderAsFile", 0x3D02, ".", 5},
                    OpenCase{"CreateInMissingFolder", 0x3C00, "nowhere\\new.txt", 3}),
    [](const testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

// The file's date and time go in and come out as DOS packs them (local time, 2-second
// steps), and an impossible date is refused.
TEST_F(DosWin32Test, DateAndTimeRoundTrip) {
  ASSERT_EQ(MakeFile(In("dated.txt"), "x"), 0);
  DosRegs opened = Call(0x3D02, In("dated.txt"));
  ASSERT_FALSE(opened.carry);
  WORD handle = opened.ax;
  const WORD date = static_cast<WORD>(((2021 - 1980) << 9) | (6 << 5) | 15);
  const WORD time = static_cast<WORD>((13 << 11) | (45 << 5) | (20 / 2));
  EXPECT_FALSE(OnHandle(0x5701, handle, time, date).carry);
  DosRegs got = OnHandle(0x5700, handle);
  EXPECT_FALSE(got.carry);
  EXPECT_EQ(got.cx, time);
  EXPECT_EQ(got.dx, date);
  const WORD badDate = static_cast<WORD>(((2021 - 1980) << 9) | (13 << 5) | 1);  // month 13
  EXPECT_TRUE(OnHandle(0x5701, handle, time, badDate).carry);
  got = OnHandle(0x5700, handle);
  EXPECT_EQ(got.dx, date) << "a refused date leaves the file's date as it was";
  OnHandle(0x3E00, handle);
}

// Days that the month lacks are refused with invalid data and leave the date as it was,
// as on every system; the last day of each month, 29 February of a leap year, is taken.
TEST_F(DosWin32Test, DaysTheMonthLacksAreRefused) {
  ASSERT_EQ(MakeFile(In("days.txt"), "x"), 0);
  DosRegs opened = Call(0x3D02, In("days.txt"));
  ASSERT_FALSE(opened.carry);
  WORD handle = opened.ax;
  struct Day {
    int year, month, day;
    bool exists;
  };
  const Day days[] = {{2021, 2, 29, false}, {2021, 2, 31, false}, {2021, 4, 31, false}, {2100, 2, 29, false},
                      {2020, 2, 29, true},  {2000, 2, 29, true},  {2021, 4, 30, true},  {2021, 12, 31, true}};
  const WORD time = static_cast<WORD>(12 << 11);
  const WORD kept = static_cast<WORD>(((2019 - 1980) << 9) | (1 << 5) | 2);
  for (const Day& d : days) {
    SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
    ASSERT_FALSE(OnHandle(0x5701, handle, time, kept).carry);
    const WORD date = static_cast<WORD>(((d.year - 1980) << 9) | (d.month << 5) | d.day);
    DosRegs set = OnHandle(0x5701, handle, time, date);
    EXPECT_EQ(set.carry, !d.exists);
    if (!d.exists) {
      EXPECT_EQ(set.ax, 0x0D);
    }
    EXPECT_EQ(OnHandle(0x5700, handle).dx, d.exists ? date : kept);
  }
  OnHandle(0x3E00, handle);
}

// Long names with blanks, several dots and characters outside ASCII are kept.
TEST_F(DosWin32Test, LongNamesAreKept) {
  const std::string name = "A long name, with blanks.and.dots caf\xC3\xA9 \xE2\x82\xAC.text";
  DosRegs created = Call(0x716C, In(name), 2, 0, 0x12);
  ASSERT_FALSE(created.carry) << created.ax;
  EXPECT_EQ(created.cx, 2) << "created";
  OnHandle(0x3E00, created.ax);
  DosRegs again = Call(0x716C, In(name), 0, 0, 0x01);
  ASSERT_FALSE(again.carry);
  EXPECT_EQ(again.cx, 1) << "opened";
  OnHandle(0x3E00, again.ax);
  std::string wide = In(name);
  FILE* f = nullptr;
  // The file is there under the same name for the C library, which speaks UTF-16 here.
  std::wstring w;
  for (size_t i = 0; i < wide.size();) {
    unsigned char c = wide[i];
    unsigned code = c, n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (n > 1) code = c & (0x7F >> n);
    for (unsigned k = 1; k < n; ++k) code = (code << 6) | (wide[i + k] & 0x3F);
    w += static_cast<wchar_t>(code);
    i += n;
  }
  f = _wfopen(w.c_str(), L"rb");
  EXPECT_NE(f, nullptr);
  if (f) fclose(f);
}

// 714Eh gives each open search its own handle and the record of the entry found; 71A1h
// ends a search once: its handle is then unknown, and the other search stays open.
TEST_F(DosWin32Test, LongFindHandlesAreOwnAndClosedOnce) {
  ASSERT_EQ(MakeFile(In("found.txt"), "twelve bytes"), 0);
  unsigned char record[318];
  auto findFirst = [&](const std::string& pattern) {
    DosRegs regs;
    regs.ax = 0x714E;
    regs.cx = 0x0016;  // hidden, system and folders allowed, nothing required
    regs.ds = const_cast<char*>(pattern.c_str());
    regs.es = record;
    regs.carry = true;
    DOS3Call(regs);
    return regs;
  };
  DosRegs first = findFirst(In("*.txt"));
  ASSERT_FALSE(first.carry) << first.ax;
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 44), "found.txt");
  EXPECT_EQ(record[32], 12) << "the size's low byte";
  DosRegs second = findFirst(In("found.*"));
  ASSERT_FALSE(second.carry) << second.ax;
  EXPECT_NE(second.ax, first.ax);
  EXPECT_NE(first.ax, 0);
  EXPECT_NE(second.ax, 0);
  EXPECT_EQ(Outcome(OnHandle(0x71A1, first.ax), 0x71A1), 0);
  EXPECT_EQ(Outcome(OnHandle(0x71A1, first.ax), 0x71A1), 6) << "closed twice";
  DosRegs third = findFirst(In("found.txt"));
  ASSERT_FALSE(third.carry) << third.ax;
  EXPECT_NE(third.ax, second.ax) << "a handle still open is not given again";
  EXPECT_EQ(Outcome(OnHandle(0x71A1, second.ax), 0x71A1), 0);
  EXPECT_EQ(Outcome(OnHandle(0x71A1, third.ax), 0x71A1), 0);
  EXPECT_EQ(findFirst(In("missing.*")).ax, 2) << "no match: file not found";
}

// Below the target folder the anchor refuses names that Windows reads as devices or
// streams, trims, or that climb out; the same names are plain files elsewhere only where
// Windows allows them at all.
class DosWin32Anchor : public DosWin32Test, public testing::WithParamInterface<const char*> {};

TEST_P(DosWin32Anchor, RefusesBelowTheTarget) {
  SetPathAnchor(folder.c_str(), TRUE);
  EXPECT_EQ(Outcome(Call(0x3C00, In(GetParam())), 0x3C00), 5) << GetParam();
  EXPECT_EQ(Outcome(Call(0x716C, In(GetParam()), 2, 0, 0x12), 0x716C), 5) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Names, DosWin32Anchor,
                         testing::Values("CON", "con.txt", "Nul", "aux.tar.gz", "COM1", "lpt9.log", "PRN .txt",
                                         "sub\\NUL", "a:b", "file.txt:stream", "x.", "y ", "..\\escape.txt",
                                         "sub\\..\\..\\escape.txt"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* p = info.param; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name + "_" + std::to_string(info.index);
                         });

TEST_F(DosWin32Test, OrdinaryNamesBelowTheTargetAreWritten) {
  SetPathAnchor(folder.c_str(), TRUE);
  for (const char* name : {"CONSOLE.txt", "com10", "lpt0", "nul_x", "a.b.c", "sub"}) {
    EXPECT_EQ(MakeFile(In(name), "ok"), 0) << name;
  }
}

}  // namespace
