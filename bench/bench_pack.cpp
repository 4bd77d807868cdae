// bench_pack: mksfx packing a folder side by side with zip -6, zip -9 and 7zz a -tzip at
// -mx=5 (the yardstick of the time) and -mx=9 (its best deflate, the yardstick of the
// size), each as a program, writing to tmpfs, on two folders there: a copy of /usr/include
// with its links followed (many small files and a few of some MB) and the large files of
// bench_extract (about 200 MB in four). mksfx runs with its default level on a worker per
// processor it may use (taskset -c 0-3 bench_pack gives it four), on one worker
// (FERROX_MKSFX_JOBS=1), at level 10 and at its smallest level (--level 12). With
// FERROX_BENCH_BASELINE_MKSFX=FILE also that mksfx (an earlier build, say) at its default
// level, in the same run.
//
// Sizes, each set against 7zz -mx=9's: output_bytes is the whole file each wrote (for
// mksfx the stub and its configuration too); zip_bytes the zip archive alone, from its
// first local header to the end (all of a zip tool's file; mksfx's without the stub and
// the configuration in front, so that like is compared with like); data_bytes the
// entries' compressed data, the rest of zip_bytes being headers (local and central, with
// their extra fields) and the end records.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "side_by_side.h"

namespace fs = std::filesystem;

namespace {

const char* const folders[] = {"include", "large"};
const char* const labels[] = {"usr_include", "large_files"};

void Prepare() {
  MakeScratch("pack");
  if (Shell("cp -rL /usr/include " + Scratch() + "/include") != 0) std::abort();
  MakeLargeFiles(Scratch() + "/large");
  fs::create_directories(Scratch() + "/out");
}

uint64_t Get(const std::string& bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The zip archive in the file at path: its size from the first local header to the end,
// and the sum of its entries' compressed sizes. Both zero when no end record is found.
struct ZipParts {
  uint64_t zipBytes = 0, dataBytes = 0;
};

ZipParts MeasureZip(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > bytes.size()) return {};
  uint64_t count = Get(bytes, end + 10, 2), directory = Get(bytes, end + 16, 4);
  if ((count == 0xFFFF || directory == 0xFFFFFFFF) && end >= 20 &&
      Get(bytes, end - 20, 4) == 0x07064b50) {  // the zip64 locator, then its end record
    size_t record = static_cast<size_t>(Get(bytes, end - 12, 8));
    if (record + 56 > bytes.size()) return {};
    count = Get(bytes, record + 32, 8);
    directory = Get(bytes, record + 48, 8);
  }
  ZipParts parts;
  uint64_t first = bytes.size();
  size_t at = static_cast<size_t>(directory);
  for (uint64_t i = 0; i < count; ++i) {
    if (at + 46 > bytes.size() || Get(bytes, at, 4) != 0x02014b50) return {};
    uint64_t compressed = Get(bytes, at + 20, 4), uncompressed = Get(bytes, at + 24, 4);
    uint64_t offset = Get(bytes, at + 42, 4);
    size_t name = Get(bytes, at + 28, 2), extra = Get(bytes, at + 30, 2), comment = Get(bytes, at + 32, 2);
    // The zip64 block holds, in this order, each of these that is at its mark.
    for (size_t block = at + 46 + name; block + 4 <= at + 46 + name + extra;
         block += 4 + Get(bytes, block + 2, 2)) {
      if (Get(bytes, block, 2) != 1) continue;
      size_t value = block + 4;
      for (uint64_t* field : {&uncompressed, &compressed, &offset})
        if (*field == 0xFFFFFFFF) *field = Get(bytes, value, 8), value += 8;
    }
    parts.dataBytes += compressed;
    first = std::min(first, offset);
    at += 46 + name + extra + comment;
  }
  parts.zipBytes = bytes.size() - first;
  return parts;
}

void RunPacker(benchmark::State& state, const std::string& command, const std::string& output) {
  const size_t set = static_cast<size_t>(state.range(0));
  state.SetLabel(labels[set]);
  const std::string path = Scratch() + "/out/" + output;
  const std::string line = "cd " + Scratch() + " && " + command + " " + path + " " + folders[set];
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(path);
    state.ResumeTiming();
    if (Shell(line) != 0) {
      state.SkipWithError(("failed: " + line).c_str());
      break;
    }
  }
  std::error_code error;
  state.counters["output_bytes"] = static_cast<double>(fs::file_size(path, error));
  ZipParts parts = MeasureZip(path);
  state.counters["zip_bytes"] = static_cast<double>(parts.zipBytes);
  state.counters["data_bytes"] = static_cast<double>(parts.dataBytes);
}

void BM_Mksfx(benchmark::State& state) { RunPacker(state, SFX_BUILD_DIR "/mksfx -o", "out.sfx"); }
void BM_MksfxOneWorker(benchmark::State& state) {
  RunPacker(state, "FERROX_MKSFX_JOBS=1 " SFX_BUILD_DIR "/mksfx -o", "one.sfx");
}
void BM_MksfxLevel10(benchmark::State& state) {
  RunPacker(state, SFX_BUILD_DIR "/mksfx --level 10 -o", "l10.sfx");
}
void BM_MksfxLevel12(benchmark::State& state) {
  RunPacker(state, SFX_BUILD_DIR "/mksfx --level 12 -o", "l12.sfx");
}
void BM_MksfxBaseline(benchmark::State& state) {
  RunPacker(state, std::string(std::getenv("FERROX_BENCH_BASELINE_MKSFX")) + " -o", "base.sfx");
}
void BM_Zip6(benchmark::State& state) { RunPacker(state, "zip -q -r -6", "out6.zip"); }
void BM_Zip9(benchmark::State& state) { RunPacker(state, "zip -q -r -9", "out9.zip"); }
void BM_7zz(benchmark::State& state) {
  RunPacker(state, "7zz a -tzip -mx=5 -bso0 -bsp0", "out7.zip");
}
void BM_7zzBest(benchmark::State& state) {
  RunPacker(state, "7zz a -tzip -mx=9 -bso0 -bsp0", "out7best.zip");
}

#define SIDE_BY_SIDE(bm) BENCHMARK(bm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
SIDE_BY_SIDE(BM_Mksfx);
SIDE_BY_SIDE(BM_MksfxOneWorker);
SIDE_BY_SIDE(BM_MksfxLevel10);
SIDE_BY_SIDE(BM_MksfxLevel12);
SIDE_BY_SIDE(BM_Zip6);
SIDE_BY_SIDE(BM_Zip9);
SIDE_BY_SIDE(BM_7zz);
SIDE_BY_SIDE(BM_7zzBest);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("FERROX_BENCH_BASELINE_MKSFX")) SIDE_BY_SIDE(BM_MksfxBaseline);
  cpu_set_t usable;
  int processors = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 0;
  std::printf("processors to run on: %d of %ld\n", processors, sysconf(_SC_NPROCESSORS_ONLN));
  SideBySideReporter reporter("BM_Mksfx", "BM_7zz", {"output_bytes", "zip_bytes", "data_bytes"},
                              "BM_7zzBest");
  RunSideBySide(argc, argv, reporter, Prepare);
  if (!Scratch().empty()) fs::remove_all(Scratch());
  return 0;
}
