// ParallelCompressor: the workers, the pieces and their order.
#include "pack/parallel_compress.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "host/host_system.h"
#include "host/mksfx_error.h"
#include "pack/piece_deflater.h"

namespace {

// A file up to PIECE_SIZE is one piece; a larger one loses only the matches that would
// reach back across a piece's start.
constexpr uint64_t PIECE_SIZE = 4 << 20;
// How far the workers may run ahead of the writing: in pieces, and in input bytes (a piece
// counted as at least PIECE_OVERHEAD, for the buffers every piece costs).
constexpr size_t PIECES_AHEAD_PER_WORKER = 64;
constexpr uint64_t BYTES_AHEAD_PER_WORKER = PIECE_SIZE;
constexpr uint64_t PIECE_OVERHEAD = 4 << 10;
constexpr size_t CRC_READ = 1 << 16;

uint64_t Charge(uint64_t length) { return std::max(length, PIECE_OVERHEAD); }

// Turns a complete raw DEFLATE stream into one that goes on after it: the final-block bit
// of its last block cleared, and an empty stored block after that block's end, which
// brings the stream to a byte boundary. zlib's inflate, stopping at each block boundary,
// tells where the last block's header lies and how many bits of the last byte are unused.
bool MakeContinuable(std::string& stream) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  std::string sink(1 << 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  uint64_t lastHeaderBit = 0;
  int unusedBits = -1;
  int result;
  do {
    z.next_out = reinterpret_cast<Bytef*>(sink.data());
    z.avail_out = static_cast<uInt>(sink.size());
    result = inflate(&z, Z_BLOCK);
    // At a block's end: unless it was the last, the next header starts here; after the last,
    // what is left of the byte is unused.
    if (result == Z_OK && (z.data_type & 128)) {
      if (z.data_type & 64) unusedBits = z.data_type & 7;
      else lastHeaderBit = (stream.size() - z.avail_in) * 8 - (z.data_type & 7);
    }
  } while (result == Z_OK);
  bool whole = result == Z_STREAM_END && z.avail_in == 0 && unusedBits >= 0;
  inflateEnd(&z);
  uint8_t& headerByte = reinterpret_cast<uint8_t&>(stream[lastHeaderBit / 8]);
  const uint8_t finalBit = static_cast<uint8_t>(1 << (lastHeaderBit % 8));
  if (!whole || !(headerByte & finalBit)) return false;
  headerByte &= static_cast<uint8_t>(~finalBit);
  // The stored block's three header bits fit in the unused bits, or take a byte of zeros.
  if (unusedBits < 3) stream += '\0';
  stream += std::string("\0\0\xff\xff", 4);
  return true;
}

// The worker's compressors: one at the level asked for, and for small files one at the
// smallest level where that one is tried too.
struct Deflaters {
  explicit Deflaters(int level) : main(level) {
    if (level >= SMALL_FILE_FROM_LEVEL && level < MAX_LEVEL) small.emplace(MAX_LEVEL);
  }
  bool ok() const { return main.ok() && (!small || small->ok()); }
  PieceDeflater main;
  std::optional<PieceDeflater> small;
};

// Raw DEFLATE of a piece; unless it is the file's last, it ends ready for the next. A
// whole small file takes the smaller of both compressors' outputs (the first on a tie).
std::optional<std::string> CompressPieceData(Deflaters& deflaters, const char* data,
                                             size_t length, bool whole, bool last) {
  std::string out;
  if (!deflaters.main.Compress(data, length, out)) return std::nullopt;
  if (whole && length <= SMALL_FILE && deflaters.small) {
    std::string smaller;
    if (!deflaters.small->Compress(data, length, smaller)) return std::nullopt;
    if (smaller.size() < out.size()) out = std::move(smaller);
  }
  if (!last && !MakeContinuable(out)) return std::nullopt;
  return out;
}

}  // namespace

unsigned CompressionWorkers() {
  if (const char* jobs = std::getenv("FERROX_MKSFX_JOBS")) {
    long wanted = std::strtol(jobs, nullptr, 10);
    if (wanted > 0) return static_cast<unsigned>(std::min(wanted, 256L));
  }
  return UsableProcessors();
}

ParallelCompressor::ParallelCompressor(std::vector<CompressSource> sources, unsigned workers,
                                       int level)
    : sources_(std::move(sources)) {
  for (size_t i = 0; i < sources_.size(); ++i) {
    uint64_t size = sources_[i].size;
    uint64_t offset = 0;
    do {
      uint64_t length = std::min(PIECE_SIZE, size - offset);
      tasks_.push_back({i, offset, length, offset + length == size});
      offset += length;
    } while (offset < size);
  }
  workers = std::max(1u, workers);
  slots_.resize(static_cast<size_t>(workers) * PIECES_AHEAD_PER_WORKER);
  bytesAheadLimit_ = workers * BYTES_AHEAD_PER_WORKER;
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this, level] { Work(level); });
}

ParallelCompressor::~ParallelCompressor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  roomFreed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

CompressedPiece ParallelCompressor::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (handedOut_ >= tasks_.size()) Refuse("internal error: no more pieces to pack");
  Slot& slot = slots_[handedOut_ % slots_.size()];
  pieceDone_.wait(lock, [&] { return slot.done; });
  CompressedPiece piece = std::move(slot.piece);
  std::string error = std::move(slot.error);
  slot = Slot{};
  bytesAhead_ -= Charge(tasks_[handedOut_].length);
  ++handedOut_;
  lock.unlock();
  roomFreed_.notify_one();
  if (!error.empty()) Refuse(error);
  return piece;
}

namespace {

uint32_t Crc(const char* data, size_t length) { return PieceCrc(0, data, length); }

// The CRC of a whole file read from the start, which must hold size bytes.
std::string WholeFileCrc(ReadOnlyFile& file, const std::string& path, uint64_t size, uint32_t& crc) {
  crc = 0;
  std::string piece(CRC_READ, '\0');
  uint64_t at = 0;
  int64_t n;
  while ((n = file.ReadAt(piece.data(), piece.size(), at)) > 0) {
    crc = PieceCrc(crc, piece.data(), static_cast<size_t>(n));
    at += static_cast<uint64_t>(n);
  }
  if (n < 0) return path + ": cannot read";
  if (at != size) return path + ": changed while it was being packed";
  return "";
}

// Compresses length bytes of source from offset into piece (its data, CRC and, wanted, the
// CRC of the whole source); returns what went wrong, or nothing. buffer is the worker's.
std::string CompressPiece(const CompressSource& source, uint64_t offset, uint64_t length64,
                          bool last, Deflaters& deflaters, std::string& buffer,
                          CompressedPiece& piece) {
  const bool whole = last && offset == 0;
  const size_t length = static_cast<size_t>(length64);
  const char* data;
  if (source.contents) {
    data = source.contents->data() + offset;
  } else {
    ReadOnlyFile file(source.path);
    if (!file.ok()) return PathText(source.path) + ": cannot open";
    FileIdentity opened;
    if (source.identity && (!file.Identity(opened) || opened != *source.identity))
      return PathText(source.path) + ": changed while it was being packed";
    // One read; one byte more at the end tells whether the file has grown since the walk.
    size_t wanted = length + (last ? 1 : 0);
    buffer.resize(wanted);
    int64_t got = file.ReadAt(buffer.data(), wanted, offset);
    if (got < 0) return PathText(source.path) + ": cannot read";
    if (static_cast<size_t>(got) != length) return PathText(source.path) + ": changed while it was being packed";
    // An encrypted entry's header needs the CRC of the whole file before its data.
    if (source.wholeCrcFirst && offset == 0 && !whole) {
      std::string error = WholeFileCrc(file, PathText(source.path), source.size, piece.wholeCrc);
      if (!error.empty()) return error;
    }
    data = buffer.data();
  }
  piece.crc = Crc(data, length);
  if (source.wholeCrcFirst && offset == 0) {
    if (whole) piece.wholeCrc = piece.crc;
    else if (source.contents) piece.wholeCrc = Crc(source.contents->data(), source.contents->size());
  }
  std::optional<std::string> compressed = CompressPieceData(deflaters, data, length, whole, last);
  if (!compressed) return "the compressor's output could not be joined";
  // A whole file that does not shrink is stored as it is.
  piece.stored = whole && compressed->size() >= length;
  if (piece.stored) piece.data.assign(data, length);
  else piece.data = std::move(*compressed);
  return "";
}

}  // namespace

bool ParallelCompressor::RoomForNext() const {
  return nextTask_ < handedOut_ + slots_.size() &&
         bytesAhead_ + Charge(tasks_[nextTask_].length) <= bytesAheadLimit_;
}

void ParallelCompressor::Work(int level) {
  Deflaters deflaters(level);
  std::string buffer;
  std::optional<EntryDecoder> decoder;  // made for the first entry to check
  for (;;) {
    size_t k;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      roomFreed_.wait(lock, [&] { return stopping_ || nextTask_ >= tasks_.size() || RoomForNext(); });
      if (stopping_ || nextTask_ >= tasks_.size()) return;
      k = nextTask_++;
      bytesAhead_ += Charge(tasks_[k].length);
      // Wakes one worker at a time: the next takes a task while there is room for one.
      if (nextTask_ < tasks_.size() && RoomForNext()) roomFreed_.notify_one();
    }
    const Task& task = tasks_[k];
    Slot result;
    result.piece.inputSize = task.length;
    result.piece.last = task.last;
    const CompressSource& source = sources_[task.source];
    if (source.entry) {
      if (!decoder) decoder.emplace();
      ReadOnlyFile archive(source.path);
      result.error = archive.ok() ? decoder->Check(archive, *source.entry)
                                  : PathText(source.path) + ": cannot open";
    } else if (!deflaters.ok()) {
      result.error = "the compressor cannot start";
    } else {
      result.error = CompressPiece(source, task.offset, task.length, task.last, deflaters, buffer,
                                   result.piece);
    }
    bool awaited;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Slot& slot = slots_[k % slots_.size()];
      slot = std::move(result);
      slot.done = true;
      awaited = k == handedOut_;  // Next waits for this one only
    }
    if (awaited) pieceDone_.notify_one();
  }
}
