// bench_aes: the benchmark archives (/usr/include, its links made files, and a few large
// files) packed by mksfx without a password and with one (AES-256 AE-2 entries, the same
// deflate streams), each unzipped by the stub in batch mode, and by 7zz beside it, side
// by side. The subject is
// the stub on the AES archive, the yardstick the stub on the plain one; 7zz on the AES
// archive is the peer the stub should not fall behind.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "side_by_side.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPassword[] = "bench-password";

struct Archive {
  std::string name, plain, aes;
  uint64_t bytes = 0;
};

std::vector<Archive>& Archives() {
  static std::vector<Archive> archives;
  if (!archives.empty()) return archives;
  MakeScratch("aes");
  const std::string s = Scratch();
  std::string large = s + "/large";
  MakeLargeFiles(large);
  // /usr/include with its links made files: 7zz refuses the links that climb out of a folder.
  if (Shell("cp -rL /usr/include " + s + "/include") != 0) std::abort();
  archives = {{"small_files", s + "/small.sfx", s + "/small-aes.sfx", TreeBytes(s + "/include")},
              {"large_files", s + "/large.sfx", s + "/large-aes.sfx", TreeBytes(large)}};
  const std::string sources[] = {"cd " + s + " && ", "cd " + large + " && "};
  const std::string inputs[] = {"include", "."};
  for (size_t i = 0; i < archives.size(); ++i) {
    const std::string mksfx = sources[i] + SFX_BUILD_DIR "/mksfx -o ";
    if (Shell(mksfx + archives[i].plain + " " + inputs[i]) != 0 ||
        Shell(mksfx + archives[i].aes + " --password " + kPassword + " " + inputs[i]) != 0)
      std::abort();
  }
  fs::remove_all(large);
  fs::remove_all(s + "/include");
  return archives;
}

std::string OutputFolder() { return Scratch() + "/out"; }

void RunPeer(benchmark::State& state, const std::string& commandTemplate) {
  const Archive& archive = Archives()[static_cast<size_t>(state.range(0))];
  state.SetLabel(archive.name);
  TimeCommand(state, FillIn(commandTemplate, {{"p", archive.plain}, {"a", archive.aes}, {"o", OutputFolder()}}),
              OutputFolder(), archive.bytes);
}

void BM_StubPlain(benchmark::State& state) { RunPeer(state, "FERROX_UI=batch {p} /AUTO {o} < /dev/null"); }
void BM_StubAes(benchmark::State& state) {
  RunPeer(state, std::string("echo ") + kPassword + " | FERROX_UI=batch {a} /AUTO {o}");
}
void BM_7zzPlain(benchmark::State& state) { RunPeer(state, "7zz x -y -snl -bso0 -bsp0 -tzip {p} -o{o}"); }
void BM_7zzAes(benchmark::State& state) {
  RunPeer(state, std::string("7zz x -y -snl -bso0 -bsp0 -tzip -p") + kPassword + " {a} -o{o}");
}

#define SIDE_BY_SIDE(bm) BENCHMARK(bm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
SIDE_BY_SIDE(BM_StubPlain);
SIDE_BY_SIDE(BM_StubAes);
SIDE_BY_SIDE(BM_7zzPlain);
SIDE_BY_SIDE(BM_7zzAes);

}  // namespace

int main(int argc, char** argv) {
  SideBySideReporter reporter("BM_StubAes", "BM_StubPlain");
  RunSideBySide(argc, argv, reporter, [] { Archives(); });
  fs::remove_all(Scratch());
  return 0;
}
