// ParallelCompressor: the workers, the pieces and their order.
#include "parallel_compress.h"

#include <fcntl.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "mksfx_error.h"

namespace {

// A file up to WHOLE_FILE_LIMIT is one piece, compressed whole by libdeflate: faster than
// zlib and as small as zlib's best at this level. libdeflate writes complete streams only,
// so the pieces of a larger file, which must join, come from zlib with their dictionary.
constexpr uint64_t WHOLE_FILE_LIMIT = 16 << 20;
constexpr int WHOLE_FILE_LEVEL = 7;
constexpr uint64_t PIECE_SIZE = 1 << 20;
constexpr size_t DICTIONARY_SIZE = 32 << 10;  // the DEFLATE window
// How far the workers may run ahead of the writing: in pieces, and in input bytes (a piece
// counted as at least PIECE_OVERHEAD, for the buffers every piece costs); the byte limit
// always leaves room for a whole file of the largest size taken whole.
constexpr size_t PIECES_AHEAD_PER_WORKER = 64;
constexpr uint64_t BYTES_AHEAD_PER_WORKER = 2 * PIECE_SIZE;
constexpr uint64_t MIN_BYTES_AHEAD = 2 * WHOLE_FILE_LIMIT;
constexpr uint64_t PIECE_OVERHEAD = 4 << 10;
constexpr size_t CRC_READ = 1 << 16;

uint64_t Charge(uint64_t length) { return std::max(length, PIECE_OVERHEAD); }

// A file opened for reading, closed at the end of the scope.
struct InputFile {
  explicit InputFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~InputFile() {
    if (fd >= 0) close(fd);
  }
  int fd;
};

// Reads count bytes at offset; fewer only at the end of the file, -1 on an error.
ssize_t ReadAt(int fd, char* data, size_t count, uint64_t offset) {
  size_t got = 0;
  while (got < count) {
    ssize_t n = pread(fd, data + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// One worker's compressor, reset for every piece: a piece's output depends on its input and
// dictionary alone.
class Deflater {
 public:
  Deflater() {
    if (deflateInit2(&z_, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
      ok_ = false;
  }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  bool ok() const { return ok_; }

  std::string Compress(const char* dictionary, size_t dictionaryLength, const char* data,
                       size_t length, bool last) {
    deflateReset(&z_);
    if (dictionaryLength > 0)
      deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dictionary),
                           static_cast<uInt>(dictionaryLength));
    std::string out(deflateBound(&z_, length) + 16, '\0');
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z_.avail_in = static_cast<uInt>(length);
    size_t produced = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      z_.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
      z_.avail_out = static_cast<uInt>(out.size() - produced);
      int result = deflate(&z_, flush);
      produced = out.size() - z_.avail_out;
      bool finished = last ? result == Z_STREAM_END : z_.avail_out > 0;
      if (finished) break;
      out.resize(out.size() * 2);
    }
    out.resize(produced);
    return out;
  }

 private:
  z_stream z_{};
  bool ok_ = true;
};

class WholeFileDeflater {
 public:
  WholeFileDeflater() : compressor_(libdeflate_alloc_compressor(WHOLE_FILE_LEVEL)) {}
  ~WholeFileDeflater() {
    if (compressor_) libdeflate_free_compressor(compressor_);
  }
  bool ok() const { return compressor_ != nullptr; }

  std::string Compress(const char* data, size_t length) {
    std::string out(libdeflate_deflate_compress_bound(compressor_, length), '\0');
    out.resize(libdeflate_deflate_compress(compressor_, data, length, out.data(), out.size()));
    return out;
  }

 private:
  libdeflate_compressor* compressor_;
};

}  // namespace

unsigned CompressionWorkers() {
  if (const char* jobs = std::getenv("FERROX_MKSFX_JOBS")) {
    long wanted = std::strtol(jobs, nullptr, 10);
    if (wanted > 0) return static_cast<unsigned>(std::min(wanted, 256L));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

ParallelCompressor::ParallelCompressor(std::vector<CompressSource> sources, unsigned workers)
    : sources_(std::move(sources)) {
  for (size_t i = 0; i < sources_.size(); ++i) {
    uint64_t size = sources_[i].size;
    uint64_t pieceSize = size <= WHOLE_FILE_LIMIT ? WHOLE_FILE_LIMIT : PIECE_SIZE;
    uint64_t offset = 0;
    do {
      uint64_t length = std::min(pieceSize, size - offset);
      tasks_.push_back({i, offset, length, offset + length == size});
      offset += length;
    } while (offset < size);
  }
  workers = std::max(1u, workers);
  slots_.resize(static_cast<size_t>(workers) * PIECES_AHEAD_PER_WORKER);
  bytesAheadLimit_ = std::max(workers * BYTES_AHEAD_PER_WORKER, MIN_BYTES_AHEAD);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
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

uint32_t Crc(const char* data, size_t length) { return libdeflate_crc32(0, data, length); }

// The CRC of a whole file read from the start, which must hold size bytes.
std::string WholeFileCrc(int fd, const std::string& path, uint64_t size, uint32_t& crc) {
  crc = 0;
  std::string piece(CRC_READ, '\0');
  uint64_t at = 0;
  ssize_t n;
  while ((n = ReadAt(fd, piece.data(), piece.size(), at)) > 0) {
    crc = libdeflate_crc32(crc, piece.data(), static_cast<size_t>(n));
    at += static_cast<uint64_t>(n);
  }
  if (n < 0) return path + ": cannot read";
  if (at != size) return path + ": changed while it was being packed";
  return "";
}

// Compresses length bytes of source from offset into piece (its data, CRC and, wanted, the
// CRC of the whole source); returns what went wrong, or nothing. buffer is the worker's.
std::string CompressPiece(const CompressSource& source, uint64_t offset, uint64_t length64,
                          bool last, Deflater& deflater, WholeFileDeflater& wholeFileDeflater,
                          std::string& buffer, CompressedPiece& piece) {
  const bool whole = last && offset == 0;
  const size_t dictionary = static_cast<size_t>(std::min<uint64_t>(DICTIONARY_SIZE, offset));
  const size_t length = static_cast<size_t>(length64);
  // The dictionary and the piece, one after the other.
  const char* region;
  if (source.contents) {
    region = source.contents->data() + offset - dictionary;
  } else {
    InputFile file(source.path);
    if (file.fd < 0) return source.path + ": cannot open";
    // One read; one byte more at the end tells whether the file has grown since the walk.
    size_t wanted = dictionary + length + (last ? 1 : 0);
    buffer.resize(wanted);
    ssize_t got = ReadAt(file.fd, buffer.data(), wanted, offset - dictionary);
    if (got < 0) return source.path + ": cannot read";
    if (static_cast<size_t>(got) != dictionary + length)
      return source.path + ": changed while it was being packed";
    // An encrypted entry's header needs the CRC of the whole file before its data.
    if (source.wholeCrcFirst && offset == 0 && !whole) {
      std::string error = WholeFileCrc(file.fd, source.path, source.size, piece.wholeCrc);
      if (!error.empty()) return error;
    }
    region = buffer.data();
  }
  const char* data = region + dictionary;
  piece.crc = Crc(data, length);
  if (source.wholeCrcFirst && offset == 0) {
    if (whole) piece.wholeCrc = piece.crc;
    else if (source.contents) piece.wholeCrc = Crc(source.contents->data(), source.contents->size());
  }
  piece.data = whole ? wholeFileDeflater.Compress(data, length)
                     : deflater.Compress(region, dictionary, data, length, last);
  return "";
}

}  // namespace

bool ParallelCompressor::RoomForNext() const {
  return nextTask_ < handedOut_ + slots_.size() &&
         bytesAhead_ + Charge(tasks_[nextTask_].length) <= bytesAheadLimit_;
}

void ParallelCompressor::Work() {
  Deflater deflater;
  WholeFileDeflater wholeFileDeflater;
  std::string buffer;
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
    if (!deflater.ok() || !wholeFileDeflater.ok())
      result.error = "the compressor cannot start";
    else
      result.error = CompressPiece(sources_[task.source], task.offset, task.length, task.last,
                                   deflater, wholeFileDeflater, buffer, result.piece);
    bool awaited;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Slot& slot = slots_[k % slots_.size()];
      slot = std::move(result);
      slot.done = true;
      awaited = k == handedOut_;  // Next waits for this one only
    }
    if (awaited) pieceDone_.notify_one();
    if (buffer.size() > PIECE_SIZE + DICTIONARY_SIZE + 1) std::string().swap(buffer);  // a whole large file
  }
}
