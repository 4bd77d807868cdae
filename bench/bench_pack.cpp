// bench_pack: mksfx packing a folder side by side with zip -6, zip -9 and 7zz a -tzip -mx=5,
// each as a program, on a copy of /usr/include on tmpfs with its links followed (many small
// files and a few of some MB), writing to tmpfs. The counter output_bytes is the size of what each wrote (for mksfx
// the stub, its configuration and the archive). mksfx runs once with a worker per core and
// once with FERROX_MKSFX_JOBS=1.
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

void Prepare() {
  char pattern[] = "/dev/shm/ferrox-bench-pack-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  Scratch() = pattern;
  if (Shell("cp -rL /usr/include " + Scratch() + "/include") != 0) std::abort();
  fs::create_directories(Scratch() + "/out");
}

void RunPacker(benchmark::State& state, const std::string& command, const std::string& output) {
  state.SetLabel("usr_include");
  const std::string path = Scratch() + "/out/" + output;
  const std::string line = "cd " + Scratch() + " && " + command + " " + path + " include";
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
void BM_Zip6(benchmark::State& state) { RunPacker(state, "zip -q -r -6", "out6.zip"); }
void BM_Zip9(benchmark::State& state) { RunPacker(state, "zip -q -r -9", "out9.zip"); }
void BM_7zz(benchmark::State& state) {
  RunPacker(state, "7zz a -tzip -mx=5 -bso0 -bsp0", "out7.zip");
}

#define SIDE_BY_SIDE(bm) BENCHMARK(bm)->Unit(benchmark::kMillisecond)->UseRealTime()
SIDE_BY_SIDE(BM_Mksfx);
SIDE_BY_SIDE(BM_MksfxOneWorker);
SIDE_BY_SIDE(BM_Zip6);
SIDE_BY_SIDE(BM_Zip9);
SIDE_BY_SIDE(BM_7zz);

}  // namespace

int main(int argc, char** argv) {
  std::printf("cores: %u\n", std::thread::hardware_concurrency());
  SideBySideReporter reporter("BM_Mksfx", "BM_7zz", {"output_bytes"}, "BM_Zip9");
  RunSideBySide(argc, argv, reporter, Prepare);
  if (!Scratch().empty()) fs::remove_all(Scratch());
  return 0;
}
