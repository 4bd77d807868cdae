// bench_large_entry: one entry of 200 MB and one of 6 GiB, made of the same mixed data
// (lines with counters, a little pseudo-random noise in every mebibyte), packed by mksfx
// and unzipped by the packed stub in batch mode, by unzip and by 7zz from the same file
// (the combined file is an ordinary zip archive). The bytes per second of the two labels
// side by side show whether the zip64 entry unpacks at the speed of the small one.
//
// Needs room on /dev/shm for the 6 GiB file, its combined file and the unzipped copy;
// FERROX_BENCH_LARGE_GIB sets another size for the large entry.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "side_by_side.h"
#include "support/mixed_data.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string name;
  std::string packed;
  uint64_t bytes = 0;
};

std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  if (!entries.empty()) return entries;
  MakeScratch("large");
  uint64_t gib = 6;
  if (const char* text = std::getenv("FERROX_BENCH_LARGE_GIB")) gib = std::strtoull(text, nullptr, 10);
  for (auto [name, size] : {std::pair<const char*, uint64_t>{"entry_200_mb", 200ull << 20},
                            {"entry_large", gib << 30}}) {
    std::string folder = Scratch() + "/" + name;
    fs::create_directories(folder);
    if (!WriteMixedData(folder + "/data.bin", size)) std::abort();
    Entry entry{name, Scratch() + "/" + name + ".sfx", size};
    if (Shell("cd " + Scratch() + " && " SFX_BUILD_DIR "/mksfx -o " + entry.packed + " " + name) != 0)
      std::abort();
    fs::remove_all(folder);
    entries.push_back(entry);
  }
  return entries;
}

std::string OutputFolder() { return Scratch() + "/out"; }

void RunPeer(benchmark::State& state, const std::string& commandTemplate) {
  const Entry& entry = Entries()[static_cast<size_t>(state.range(0))];
  state.SetLabel(entry.name);
  TimeCommand(state, FillIn(commandTemplate, {{"s", entry.packed}, {"o", OutputFolder()}}), OutputFolder(),
              entry.bytes);
}

void BM_Stub(benchmark::State& state) { RunPeer(state, "FERROX_UI=batch {s} /AUTO {o} < /dev/null"); }
void BM_Unzip(benchmark::State& state) { RunPeer(state, "unzip -qq -o {s} -d {o}"); }
void BM_7zz(benchmark::State& state) { RunPeer(state, "7zz x -y -bso0 -bsp0 {s} -o{o}"); }

#define SIDE_BY_SIDE(bm) BENCHMARK(bm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
SIDE_BY_SIDE(BM_Stub);
SIDE_BY_SIDE(BM_Unzip);
SIDE_BY_SIDE(BM_7zz);

}  // namespace

int main(int argc, char** argv) {
  SideBySideReporter reporter("BM_Stub", "BM_7zz");
  RunSideBySide(argc, argv, reporter, [] { Entries(); });
  fs::remove_all(Scratch());
  return 0;
}
