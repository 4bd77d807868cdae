// The file buffers over a fake system: files held in memory, whose raw calls refuse a
// chosen write (a full disk or another refusal), take only part of a write, or fail a
// close. What the DOS calls above answer must follow from that alone: a refusal on the
// file's own write or close, never on another file's, the bytes before it kept.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/common/file_buffers.h"

namespace {

using file_buffers::Refusal;

// The fake system: a handle is a position in one of the files.
struct FakeSystem {
  std::vector<std::string> files;
  struct Open {
    size_t file;
    size_t position;
  };
  std::map<int, Open> open;
  int refuseWrite = 0;       // the raw write (from 1) that is refused; 0 none
  Refusal refusal = Refusal::DiskFull;
  size_t takeAtMost = ~size_t{0};  // of each raw write
  bool closeFails = false;
  int writes = 0;             // raw writes made
  std::map<int, int> reads;  // raw reads made, by handle
};
FakeSystem* fake = nullptr;

}  // namespace

namespace file_buffers::raw {

int64_t Read(int handle, unsigned char* out, size_t count) {
  ++fake->reads[handle];
  FakeSystem::Open& h = fake->open.at(handle);
  const std::string& file = fake->files[h.file];
  size_t n = h.position >= file.size() ? 0 : std::min(count, file.size() - h.position);
  if (n) file.copy(reinterpret_cast<char*>(out), n, h.position);
  h.position += n;
  return static_cast<int64_t>(n);
}

size_t Write(int handle, const unsigned char* data, size_t count, Refusal& refusal) {
  if (++fake->writes == fake->refuseWrite) {
    refusal = fake->refusal;
    return 0;
  }
  FakeSystem::Open& h = fake->open.at(handle);
  std::string& file = fake->files[h.file];
  size_t n = std::min(count, fake->takeAtMost);
  if (file.size() < h.position + n) file.resize(h.position + n);
  file.replace(h.position, n, reinterpret_cast<const char*>(data), n);
  h.position += n;
  return n;
}

int64_t Seek(int handle, int64_t offset, int whence) {
  FakeSystem::Open& h = fake->open.at(handle);
  int64_t from = whence == 0 ? 0 : whence == 1 ? static_cast<int64_t>(h.position)
                                               : static_cast<int64_t>(fake->files[h.file].size());
  if (from + offset < 0) return -1;
  h.position = static_cast<size_t>(from + offset);
  return from + offset;
}

bool Identify(int handle, FileKey& key) {
  key = {1, fake->open.at(handle).file};
  return true;
}

bool Close(int handle) {
  fake->open.erase(handle);
  return !fake->closeFails;
}

}  // namespace file_buffers::raw

namespace {

constexpr size_t PIECE = 2048;
constexpr size_t FULL = file_buffers::WRITE_GATHER_SIZE / PIECE;  // pieces that fill the buffer

// One step on writer A (handle 5, file 0) or B (handle 6, file 1): pieces written, of
// which the last answers code and done and every other one the whole piece; another
// service; or the close answering code.
enum class Op { Write, Other, Close };
struct Step {
  Op op;
  int handle;
  size_t pieces = 0;
  WORD code = 0;
  size_t done = PIECE;
};
constexpr int A = 5, B = 6;
Step Write(int handle, size_t pieces, WORD code = 0, size_t done = PIECE) { return {Op::Write, handle, pieces, code, done}; }
Step Other(int handle) { return {Op::Other, handle}; }
Step Close(int handle, WORD code = 0) { return {Op::Close, handle, 0, code}; }

struct WriteCase {
  const char* name;
  int refuseWrite;
  Refusal refusal;
  size_t takeAtMost;
  bool closeFails;
  std::vector<Step> steps;
  size_t kept[2];  // the bytes of A's and B's files at the end
  int rawWrites;
};

class FileBuffersWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(FileBuffersWrites, AnswersFollowFromTheSystemsRefusals) {
  const WriteCase& c = GetParam();
  FakeSystem system;
  system.files.resize(2);
  system.open = {{A, {0, 0}}, {B, {1, 0}}};
  system.refuseWrite = c.refuseWrite;
  system.refusal = c.refusal;
  system.takeAtMost = c.takeAtMost;
  system.closeFails = c.closeFails;
  fake = &system;
  file_buffers::NoteWriter(A, nullptr);
  file_buffers::NoteWriter(B, nullptr);
  std::string piece(PIECE, 'x');
  for (size_t s = 0; s < c.steps.size(); ++s) {
    const Step& step = c.steps[s];
    SCOPED_TRACE(testing::Message() << "step " << s);
    if (step.op == Op::Write) {
      for (size_t n = 1; n <= step.pieces; ++n) {
        size_t done = 99;
        WORD code = file_buffers::GatheredWrite(step.handle, reinterpret_cast<unsigned char*>(piece.data()), PIECE, done);
        bool last = n == step.pieces;
        ASSERT_EQ(code, last ? step.code : 0) << "piece " << n;
        ASSERT_EQ(done, last ? step.done : PIECE) << "piece " << n;
      }
    } else if (step.op == Op::Other) {
      file_buffers::BeforeOtherService(step.handle);
    } else {
      EXPECT_EQ(file_buffers::Close(step.handle), step.code);
      EXPECT_EQ(system.open.count(step.handle), 0u) << "closed all the same";
    }
  }
  for (int h : {A, B}) {
    if (system.open.count(h)) {
      EXPECT_EQ(file_buffers::Close(h), c.closeFails ? DOS_INVALID_HANDLE : 0);
    }
  }
  EXPECT_EQ(system.files[0].size(), c.kept[0]);
  EXPECT_EQ(system.files[1].size(), c.kept[1]);
  EXPECT_EQ(system.writes, c.rawWrites);
  fake = nullptr;
}

constexpr size_t BUFFER = file_buffers::WRITE_GATHER_SIZE;
constexpr Refusal FULL_DISK = Refusal::DiskFull, OTHER = Refusal::Other;
constexpr size_t ALL = ~size_t{0};

INSTANTIATE_TEST_SUITE_P(
    Cases, FileBuffersWrites,
    testing::Values(
        WriteCase{"GatheredIntoOneWriteABuffer", 0, FULL_DISK, ALL, false,
                  {Write(A, 2 * FULL + 3), Close(A)}, {(2 * FULL + 3) * PIECE, 0}, 3},
        // The write that fills the buffer hands it over and reports a refusal: a full disk
        // as a short count of none of its bytes, another refusal as a failure.
        WriteCase{"FullDiskAtTheWriteThatFills", 2, FULL_DISK, ALL, false,
                  {Write(A, 2 * FULL, 0, 0), Close(A)}, {BUFFER, 0}, 2},
        WriteCase{"OtherRefusalAtTheWriteThatFills", 1, OTHER, ALL, false,
                  {Write(A, FULL, DOS_ACCESS_DENIED, 0), Close(A)}, {0, 0}, 1},
        // A system that takes part of a write is asked again for the rest.
        WriteCase{"ShortWritesAreAskedAgain", 0, FULL_DISK, 50000, false,
                  {Write(A, FULL + 1), Close(A)}, {(FULL + 1) * PIECE, 0}, 4},
        WriteCase{"AWriteThatTakesNothingIsAFullDisk", 0, FULL_DISK, 0, false,
                  {Write(A, FULL, 0, 0), Close(A)}, {0, 0}, 1},
        // What is still gathered at the close is refused there.
        WriteCase{"FullDiskAtTheClose", 1, FULL_DISK, ALL, false,
                  {Write(A, 3), Close(A, DOS_WRITE_FAULT)}, {0, 0}, 1},
        WriteCase{"OtherRefusalAtTheClose", 1, OTHER, ALL, false,
                  {Write(A, 3), Close(A, DOS_ACCESS_DENIED)}, {0, 0}, 1},
        // Handed over for another service: kept for the file's next write or its close.
        WriteCase{"AnotherServiceThenTheNextWrite", 1, FULL_DISK, ALL, false,
                  {Write(A, 3), Other(A), Write(A, 1, 0, 0), Write(A, 2), Close(A)}, {2 * PIECE, 0}, 2},
        WriteCase{"AnotherServiceThenTheClose", 1, OTHER, ALL, false,
                  {Write(A, 3), Other(A), Close(A, DOS_ACCESS_DENIED)}, {0, 0}, 1},
        // Handed over for another file's write: reported on the first file, not the other.
        WriteCase{"AnotherFilesWriteThenTheClose", 1, FULL_DISK, ALL, false,
                  {Write(A, 3), Write(B, 2), Close(B), Close(A, DOS_WRITE_FAULT)}, {0, 2 * PIECE}, 2},
        WriteCase{"RefusedForAnotherFilesWrite", 2, FULL_DISK, ALL, false,
                  {Write(A, 3), Write(B, 2), Write(A, 1), Close(A), Close(B, DOS_WRITE_FAULT)}, {4 * PIECE, 0}, 3},
        // A close the system fails: a write fault already found wins, and the handle is
        // closed all the same.
        WriteCase{"FailedClose", 0, FULL_DISK, ALL, true,
                  {Write(A, 3), Close(A, DOS_INVALID_HANDLE)}, {3 * PIECE, 0}, 1},
        WriteCase{"FailedCloseAfterARefusal", 1, FULL_DISK, ALL, true,
                  {Write(A, 3), Close(A, DOS_WRITE_FAULT)}, {0, 0}, 1}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// Reads and seeks through the read-ahead answer as the plain calls on the same file do,
// while another handle of the file writes: the gathered pieces are seen, the buffer given
// up on a write to the file.
TEST(FileBuffersReads, AnswersAsThePlainCallsWhileTheFileIsWritten) {
  FakeSystem system;
  system.files.assign(1, std::string());
  for (size_t i = 0; i < 200000; ++i) system.files[0] += static_cast<char>(i * 7 + i / 251);
  constexpr int READER = 7, PLAIN = 8, WRITER = 9;
  system.open = {{READER, {0, 0}}, {PLAIN, {0, 0}}, {WRITER, {0, 0}}};
  fake = &system;
  file_buffers::NoteWriter(WRITER, nullptr);           // not looked at yet:
  file_buffers::StartReadAhead(READER, {1, 0});        // the reader's start looks at it

  struct ReadStep {
    int whence;  // -1: no seek
    int64_t offset;
    size_t count;
    bool write;  // a piece written first
  };
  // The writer's pieces go over the start of the file, which the reader has read ahead
  // just before; the seek back would stay in its buffer.
  const ReadStep steps[] = {
      {-1, 0, 1, false},       {-1, 0, 2047, false},      {-1, 0, 65535, false}, {1, -60000, 3000, false},
      {1, 100, 10, false},     {1, -10, 10, false},       {1, 65536, 512, false}, {0, 0, 40000, false},
      {0, 5, 3000, true},      {0, 199990, 100, false},   {2, -65537, 65535, false}, {2, 0, 16, false},
      {0, 0, 40000, false},    {1, -38000, 4000, true},   {1, -200001, 10, false}, {1, INT64_MAX, 10, false},
      {2, 10, 10, false},      {0, 1000, 40000, false},
  };
  std::string piece(PIECE, 'w');
  for (const ReadStep& step : steps) {
    SCOPED_TRACE(testing::Message() << step.whence << " " << step.offset << " " << step.count);
    if (step.write) {
      file_buffers::BeforeWrite(WRITER);
      size_t done = 0;
      ASSERT_EQ(file_buffers::GatheredWrite(WRITER, reinterpret_cast<unsigned char*>(piece.data()), PIECE, done), 0);
      ++piece[0];
    }
    if (step.whence >= 0) {
      int64_t got = 0;
      ASSERT_TRUE(file_buffers::SeekAhead(READER, step.offset, step.whence, got));
      bool overflows = step.whence == 1 && step.offset == INT64_MAX;
      ASSERT_EQ(got, overflows ? -1 : file_buffers::raw::Seek(PLAIN, step.offset, step.whence));
    }
    std::vector<unsigned char> ahead(step.count), plain(step.count);
    int64_t got = 0;
    ASSERT_TRUE(file_buffers::ReadAhead(READER, ahead.data(), step.count, got));
    file_buffers::BeforeOtherService(WRITER);  // the plain read sees the pieces on disk
    ASSERT_EQ(got, file_buffers::raw::Read(PLAIN, plain.data(), step.count));
    ASSERT_EQ(ahead, plain);
  }
  // A walk of small reads and short forward seeks costs one read of the system a buffer.
  int64_t at = 0;
  ASSERT_TRUE(file_buffers::SeekAhead(READER, 0, 0, at));
  system.reads.clear();
  for (int i = 0; i < 1000; ++i) {
    unsigned char header[30];
    int64_t got = 0;
    ASSERT_TRUE(file_buffers::ReadAhead(READER, header, sizeof header, got));
    ASSERT_EQ(got, 30);
    ASSERT_EQ(header[0], static_cast<unsigned char>(system.files[0][static_cast<size_t>(at)]));
    ASSERT_TRUE(file_buffers::SeekAhead(READER, 100, 1, at));
    ASSERT_EQ(at, (i + 1) * 130);
  }
  EXPECT_EQ(system.reads[READER], 2) << "130,000 bytes in 64 KiB buffers";
  for (int h : {READER, PLAIN, WRITER}) EXPECT_EQ(file_buffers::Close(h), 0);
  fake = nullptr;
}

}  // namespace
