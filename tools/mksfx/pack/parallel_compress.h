// ParallelCompressor: raw DEFLATE of a list of files on every core, handed out in the
// order of the list. The same workers check the entries of a given archive (a source
// with an entry): each is decoded whole and handed out as one empty piece, or refused.
//
// A file is cut into pieces of a fixed size, each compressed on its own; every piece but a
// file's last ends with its final-block bit cleared and an empty stored block, so that the
// pieces of a file joined are one DEFLATE stream. A file of one piece that compressed would
// not be smaller is handed out as it is (stored), and a small one takes the smaller output
// of two levels (piece_deflater.h). The pieces depend on the file alone, so
// the output is the same whatever the number of workers. The workers run ahead of the one
// piece being written by at most a fixed number of pieces and of input bytes per worker,
// which bounds the memory whatever the file sizes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zip/entry_check.h"
#include "host/host_system.h"

struct CompressSource {
  std::filesystem::path path;
  uint64_t size = 0;        // as the folder walk saw it; a file that changes is refused
  bool wholeCrcFirst = false;  // the CRC of the whole file is wanted with its first piece
  std::optional<std::string> contents;  // the bytes to pack instead of the file's (size of them)
  // The file that the walk saw: one found under the name by then (a link planted in its
  // place, say) is refused as changed.
  std::optional<FileIdentity> identity;
  // An entry of the archive at path to check instead (size 0): nothing is compressed.
  std::optional<EntryCheck> entry;
};

struct CompressedPiece {
  std::string data;        // raw DEFLATE, or the bytes themselves when stored
  bool stored = false;     // a whole file (its only piece) that DEFLATE would not shrink
  uint32_t crc = 0;        // of this piece's input bytes
  uint64_t inputSize = 0;
  bool last = false;       // the file's last piece: its stream ends here
  uint32_t wholeCrc = 0;   // first piece of a source with wholeCrcFirst
};

class ParallelCompressor {
 public:
  // level is the PieceDeflater's (piece_deflater.h).
  ParallelCompressor(std::vector<CompressSource> sources, unsigned workers, int level);
  ~ParallelCompressor();
  ParallelCompressor(const ParallelCompressor&) = delete;
  ParallelCompressor& operator=(const ParallelCompressor&) = delete;

  // The next piece in order, waiting for it; refuses (MksfxError) for a file that could not
  // be read, at the point where that file comes in order.
  CompressedPiece Next();

 private:
  struct Task {
    size_t source;
    uint64_t offset;
    uint64_t length;
    bool last;
  };
  struct Slot {
    bool done = false;
    CompressedPiece piece;
    std::string error;
  };

  void Work(int level);
  bool RoomForNext() const;  // with the lock held

  std::vector<CompressSource> sources_;
  std::vector<Task> tasks_;
  std::vector<Slot> slots_;  // task k lies in slot k % slots_.size() until it is handed out
  size_t nextTask_ = 0;      // the next task a worker takes
  size_t handedOut_ = 0;     // tasks handed out by Next
  uint64_t bytesAhead_ = 0;  // charged for the tasks taken and not yet handed out
  uint64_t bytesAheadLimit_ = 0;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable pieceDone_;  // Next waits here
  std::condition_variable roomFreed_;  // workers wait here
  std::vector<std::thread> workers_;
};

// One worker per processor that mksfx may run on (taskset narrows it), or the number in
// FERROX_MKSFX_JOBS (for comparing runs).
unsigned CompressionWorkers();
