// The gathered writes below the DOS services over POSIX: what the system refuses of them is
// reported on the file's own calls, on the write that hands the gathered bytes over or on
// the close, and the bytes before it are on disk. The refusal is a real one: a limit on the
// size of the files this process may write (RLIMIT_FSIZE), as a full disk refuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "platform/kernel.h"
#include "platform/posix/posix_internal.h"
#include "support/temp_dir.h"

namespace {

constexpr WORD PIECE = 2048;

DosRegs Call(WORD ax, WORD bx, WORD cx = 0, void* ds = nullptr) {
  DosRegs regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.ds = ds;
  DOS3Call(regs);
  return regs;
}

// Files larger than limit bytes refused for the test's duration (EFBIG, not the signal).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lower{limit, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};

struct GatherCase {
  const char* name;
  size_t limit;     // bytes the system takes of the file
  size_t pieces;    // 2048-byte writes asked for
  size_t failsAt;   // the piece (from 1) whose write reports the refusal; 0: the close does
};

class DosPosixGather : public testing::TestWithParam<GatherCase> {};

TEST_P(DosPosixGather, RefusalIsReportedOnTheFilesOwnCall) {
  const GatherCase& c = GetParam();
  TempDir dir;
  std::string name = dir.file("out.bin");
  DosRegs created;
  created.ax = 0x3C00;
  created.ds = const_cast<char*>(name.c_str());
  DOS3Call(created);
  ASSERT_FALSE(created.carry);
  WORD handle = created.ax;
  std::string piece(PIECE, 'x');
  size_t reported = 0;
  {
    FileSizeLimit limit(c.limit);
    for (size_t n = 1; n <= c.pieces; ++n) {
      DosRegs written = Call(0x4000, handle, PIECE, piece.data());
      ASSERT_FALSE(written.carry);
      if (written.ax != PIECE) {
        EXPECT_EQ(written.ax, 0) << "none of the write's bytes is known to be on disk";
        reported = n;
        break;
      }
    }
    DosRegs closed = Call(0x3E00, handle);
    EXPECT_EQ(closed.carry, c.failsAt == 0) << "the close fails only for what no write reported";
    if (closed.carry) {
      EXPECT_EQ(closed.ax, DOS_WRITE_FAULT);
    }
  }
  EXPECT_EQ(reported, c.failsAt);
  EXPECT_EQ(std::filesystem::file_size(name), c.limit) << "what the system took stays";
  EXPECT_EQ(Call(0x3E00, handle).ax, DOS_INVALID_HANDLE) << "the handle is closed all the same";
}

constexpr size_t GATHERED = posix::WRITE_GATHER_SIZE / PIECE;  // pieces in a full buffer

INSTANTIATE_TEST_SUITE_P(
    Refusals, DosPosixGather,
    testing::Values(
        // The buffer fills at a multiple of its size: the write that fills it hands it over.
        GatherCase{"AtTheWriteThatFillsTheBuffer", 3 * PIECE, 2 * GATHERED, GATHERED},
        GatherCase{"InTheSecondBuffer", posix::WRITE_GATHER_SIZE + 5, 3 * GATHERED, 2 * GATHERED},
        // What is still gathered at the close is refused there.
        GatherCase{"AtTheClose", posix::WRITE_GATHER_SIZE + 100, GATHERED + 3, 0}),
    [](const testing::TestParamInfo<GatherCase>& info) { return info.param.name; });

// Whatever the layer gathers, every DOS read and seek of the file answers as if each piece
// were on disk, on the writing handle and on another handle of the same file.
TEST(DosPosixGatherReads, ReadsAndSeeksSeeEveryPieceWritten) {
  TempDir dir;
  std::string name = dir.file("rw.bin");
  DosRegs created;
  created.ax = 0x3C00;
  created.ds = const_cast<char*>(name.c_str());
  DOS3Call(created);
  ASSERT_FALSE(created.carry);
  WORD writer = created.ax;
  DosRegs opened;
  opened.ax = 0x3D00;
  opened.ds = const_cast<char*>(name.c_str());
  DOS3Call(opened);
  ASSERT_FALSE(opened.carry);
  WORD reader = opened.ax;
  std::string piece(PIECE, 'a');
  for (int n = 0; n < 3; ++n) {
    piece.assign(PIECE, static_cast<char>('a' + n));
    ASSERT_EQ(Call(0x4000, writer, PIECE, piece.data()).ax, PIECE);
  }
  char got[PIECE];
  DosRegs read = Call(0x3F00, reader, PIECE, got);  // a read ahead of the same file
  EXPECT_EQ(read.ax, PIECE);
  EXPECT_EQ(std::string(got, 4), "aaaa");
  DosRegs end = Call(0x4202, reader);
  EXPECT_EQ(end.ax, 3 * PIECE) << "the length counts every piece";
  EXPECT_EQ(Call(0x4202, writer).ax, 3 * PIECE);
  Call(0x4200, writer);  // back to the start
  EXPECT_EQ(Call(0x3F00, writer, PIECE, got).ax, PIECE);
  EXPECT_EQ(std::string(got, 4), "aaaa");
  EXPECT_FALSE(Call(0x3E00, writer).carry);
  EXPECT_FALSE(Call(0x3E00, reader).carry);
  EXPECT_EQ(std::filesystem::file_size(name), 3 * PIECE);
}

}  // namespace
