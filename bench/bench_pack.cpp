// bench_pack: mksfx packing a folder side by side with zip -6, zip -9 and 7zz a -tzip at
// -mx=5 (the yardstick of the time) and -mx=9 (its best deflate, the yardstick of the
// size), each as a program, writing to tmpfs, on two folders there: a copy of /usr/include
// with its links followed (many small files and a few of some MB) and the large files of
// bench_extract (about 200 MB in four). The counter output_bytes is the size of what each
// wrote (for mksfx the stub, its configuration and the archive). mksfx runs with its
// default level on a worker per core, on one worker (FERROX_MKSFX_JOBS=1), and at its
// smallest level (--level 12).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "side_by_side.h"

namespace fs = std::filesystem;

namespace {

std::string& Scratch() {
  static std::string folder;
  return folder;
}

const char* const folders[] = {"include", "large"};
const char* const labels[] = {"usr_include", "large_files"};

void Prepare() {
  char pattern[] = "/dev/shm/ferrox-bench-pack-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  Scratch() = pattern;
  if (Shell("cp -rL /usr/include " + Scratch() + "/include") != 0) std::abort();
  MakeLargeFiles(Scratch() + "/large");
  fs::create_directories(Scratch() + "/out");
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
}

void BM_Mksfx(benchmark::State& state) { RunPacker(state, SFX_BUILD_DIR "/mksfx -o", "out.sfx"); }
void BM_MksfxOneWorker(benchmark::State& state) {
  RunPacker(state, "FERROX_MKSFX_JOBS=1 " SFX_BUILD_DIR "/mksfx -o", "one.sfx");
}
void BM_MksfxLevel12(benchmark::State& state) {
  RunPacker(state, SFX_BUILD_DIR "/mksfx --level 12 -o", "l12.sfx");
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
SIDE_BY_SIDE(BM_MksfxLevel12);
SIDE_BY_SIDE(BM_Zip6);
SIDE_BY_SIDE(BM_Zip9);
SIDE_BY_SIDE(BM_7zz);
SIDE_BY_SIDE(BM_7zzBest);

}  // namespace

int main(int argc, char** argv) {
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  SideBySideReporter reporter("BM_Mksfx", "BM_7zz", {"output_bytes"}, "BM_7zzBest");
  RunSideBySide(argc, argv, reporter, Prepare);
  if (!Scratch().empty()) fs::remove_all(Scratch());
  return 0;
}
