// bench_inflate: the same raw DEFLATE streams decoded by our Inflate (memory mode, and
// file mode through the 2048-byte output buffer into a null sink), by zlib's inflate and
// by libdeflate; many small streams of 16 KB by ours and by libdeflate; and our UpdateCrc
// beside zlib's crc32. Throughput is in output bytes.
//
// Our decoder reads its input through FillInput in 2048-byte pieces, as it reads an
// archive entry; here ReadEntryData hands out the pieces from memory, so that all three
// decoders start from the compressed bytes in memory and no system call is timed.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <memory>

#include "bench_data.h"
#include "crypt/crc32.h"
#include "inflate/inflate.h"
#include "inflate/inflate_seam.h"
#include "inflate/inflate_state.h"
#include "spine/sfx_state.h"

// What the program supplies to the decoder (inflate_seam.h): the null sink of file mode
// (memory mode only lets the output run on), and below, the archive in memory.
void FlushOutput() {
  if (!sfx.memoryOutput) sfx.outputNext = sfx.outputBuffer;
  sfx.outputCount = 0;
}

namespace {

constexpr size_t DATA_SIZE = 4 << 20;

struct Stream {
  std::string name;
  std::string data;
  std::string compressed;
};

std::vector<Stream>& Streams() {
  static std::vector<Stream> streams;
  return streams;
}

void PrepareDecoder() {
  MakeCrcTable();
  sfx.decodeWindow = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, DECODE_WINDOW_SIZE));
  sfx.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
  sfx.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
}

const char* readNext;  // the next compressed byte ReadEntryData hands out

// The entry's data starts at the first byte of the stream.
void StartEntry(const Stream& s) {
  readNext = s.compressed.data();
  sfx.compressedLeft = static_cast<uint32_t>(s.compressed.size());
  sfx.inputLeft = 0;
}

}  // namespace

// The archive as far as the byte source sees it: the current stream, in memory.
int16_t ReadEntryData(void* data, uint16_t count) {
  std::memcpy(data, readNext, count);
  readNext += count;
  return static_cast<int16_t>(count);
}

namespace {

void OursFile(benchmark::State& state, const Stream* s) {
  for (auto _ : state) {
    StartEntry(*s);
    sfx.outputCount = 0;
    sfx.outputNext = sfx.outputBuffer;
    if (Inflate() != 0) state.SkipWithError("decode failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s->data.size()));
}

void OursMemory(benchmark::State& state, const Stream* s) {
  std::unique_ptr<uint8_t[]> out(new uint8_t[s->data.size()]);
  for (auto _ : state) {
    StartEntry(*s);
    sfx.outputCount = 0;
    sfx.outputNext = out.get();
    inflateState.outputLimit = out.get() + s->data.size();
    sfx.memoryOutput = 1;
    int result = Inflate();
    sfx.memoryOutput = 0;
    if (result != 0) state.SkipWithError("decode failed");
  }
  if (std::memcmp(out.get(), s->data.data(), s->data.size()) != 0)
    state.SkipWithError("output differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s->data.size()));
}

void Zlib(benchmark::State& state, const Stream* s) {
  std::unique_ptr<uint8_t[]> out(new uint8_t[s->data.size()]);
  z_stream z{};
  inflateInit2(&z, -15);
  for (auto _ : state) {
    inflateReset(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s->compressed.data()));
    z.avail_in = static_cast<uInt>(s->compressed.size());
    z.next_out = out.get();
    z.avail_out = static_cast<uInt>(s->data.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
  }
  inflateEnd(&z);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s->data.size()));
}

void Libdeflate(benchmark::State& state, const Stream* s) {
  std::unique_ptr<uint8_t[]> out(new uint8_t[s->data.size()]);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    if (libdeflate_deflate_decompress(d, s->compressed.data(), s->compressed.size(), out.get(),
                                      s->data.size(), nullptr) != LIBDEFLATE_SUCCESS)
      state.SkipWithError("libdeflate failed");
  }
  libdeflate_free_decompressor(d);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s->data.size()));
}

// Many small streams, as the files of a source tree: the first STREAM_PIECE bytes of each
// data set cut into pieces and deflated one by one, so that the block headers and the
// building of the decode tables weigh as they do in a pass over small files.
constexpr size_t STREAM_PIECE = 16 << 10;

struct SmallStreams {
  std::string name;
  size_t bytes = 0;
  std::vector<std::string> data, compressed;
};

std::vector<SmallStreams>& Small() {
  static std::vector<SmallStreams> small;
  return small;
}

void OursSmall(benchmark::State& state, const SmallStreams* set) {
  for (auto _ : state) {
    for (const std::string& compressed : set->compressed) {
      readNext = compressed.data();
      sfx.compressedLeft = static_cast<uint32_t>(compressed.size());
      sfx.inputLeft = 0;
      sfx.outputCount = 0;
      sfx.outputNext = sfx.outputBuffer;
      if (Inflate() != 0) state.SkipWithError("decode failed");
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(set->bytes));
}

void LibdeflateSmall(benchmark::State& state, const SmallStreams* set) {
  std::unique_ptr<uint8_t[]> out(new uint8_t[STREAM_PIECE]);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    for (size_t i = 0; i < set->compressed.size(); ++i) {
      if (libdeflate_deflate_decompress(d, set->compressed[i].data(), set->compressed[i].size(),
                                        out.get(), set->data[i].size(), nullptr) != LIBDEFLATE_SUCCESS)
        state.SkipWithError("libdeflate failed");
    }
  }
  libdeflate_free_decompressor(d);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(set->bytes));
}

void OursCrc(benchmark::State& state, const Stream* s) {
  for (auto _ : state) {
    sfx.runningCrc = 0xFFFFFFFF;
    // In the pieces of the output path.
    for (size_t at = 0; at < s->data.size(); at += IO_PIECE)
      UpdateCrc(s->data.data() + at, static_cast<uint16_t>(std::min<size_t>(IO_PIECE, s->data.size() - at)));
    benchmark::DoNotOptimize(sfx.runningCrc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s->data.size()));
}

void ZlibCrc(benchmark::State& state, const Stream* s) {
  for (auto _ : state) {
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(s->data.data()),
                      static_cast<uInt>(s->data.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s->data.size()));
}

}  // namespace

int main(int argc, char** argv) {
  PrepareDecoder();
  for (DataSet& set : MakeDataSets(DATA_SIZE)) {
    for (int level : {1, 6, 9}) {
      Streams().push_back(
          {set.name + "/level" + std::to_string(level), set.data, DeflateRaw(set.data, level)});
    }
    SmallStreams small;
    small.name = set.name;
    for (size_t at = 0; at + STREAM_PIECE <= (1u << 20); at += STREAM_PIECE) {
      small.data.push_back(set.data.substr(at, STREAM_PIECE));
      small.compressed.push_back(DeflateRaw(small.data.back(), 6));
      small.bytes += STREAM_PIECE;
    }
    Small().push_back(std::move(small));
  }
  for (const Stream& s : Streams()) {
    benchmark::RegisterBenchmark(("inflate/" + s.name + "/ours_memory").c_str(), OursMemory, &s);
    benchmark::RegisterBenchmark(("inflate/" + s.name + "/ours_file").c_str(), OursFile, &s);
    benchmark::RegisterBenchmark(("inflate/" + s.name + "/zlib").c_str(), Zlib, &s);
    benchmark::RegisterBenchmark(("inflate/" + s.name + "/libdeflate").c_str(), Libdeflate, &s);
  }
  for (const SmallStreams& set : Small()) {
    benchmark::RegisterBenchmark(("inflate_small/" + set.name + "/ours_file").c_str(), OursSmall, &set);
    benchmark::RegisterBenchmark(("inflate_small/" + set.name + "/libdeflate").c_str(), LibdeflateSmall, &set);
  }
  for (size_t i = 0; i < Streams().size(); i += 3) {
    const Stream* s = &Streams()[i];
    std::string name = s->name.substr(0, s->name.find('/'));
    benchmark::RegisterBenchmark(("crc32/" + name + "/ours").c_str(), OursCrc, s);
    benchmark::RegisterBenchmark(("crc32/" + name + "/zlib").c_str(), ZlibCrc, s);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
