// bench_extract: whole extraction passes side by side with unzip, bsdtar, 7zz and Python's
// zipfile, into a folder on tmpfs, over two archives: many small files (/usr/include zipped)
// and a few large ones (about 200 MB of text and binary data).
//
// The yardstick is unzip_limit, which inflates each entry whole with libdeflate and writes
// it with one call; beside it the same program writing in 2048-byte pieces, the floor for a
// program whose output must leave in such pieces. The subject is the archive packed by
// mksfx with the built stub, run in batch mode as a program like the peers (each
// iteration includes a process start). Our
// pass also runs in process (BM_Ferrox) through RunExtraction with the platform's test
// double answering every question (none is asked: each iteration starts with an empty
// folder).
// With FERROX_BENCH_BASELINE_STUB naming another stub (an older build, say), the archives are
// also packed with it and BM_BaselineStub runs them in the same run: a change to the stub
// is measured side by side with the stub before it.
// The counter pass_peak_growth_kb is how far one pass of ours raises the resident size of a
// process (forked from this one) above what it held before: it does not grow with the
// archive.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crypt/crc32.h"
#include "extract/extract.h"
#include "fileio/file_io.h"
#include "platform/seam.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"
#include "side_by_side.h"

namespace fs = std::filesystem;

namespace {

struct Archive {
  std::string name;
  std::string path;
  std::string packed{};  // the same archive behind the stub
  std::string baseline{};  // behind the stub that FERROX_BENCH_BASELINE_STUB names
  uint64_t bytes = 0;  // uncompressed size of every entry
};

std::vector<Archive>& Archives() {
  static std::vector<Archive> archives;
  if (!archives.empty()) return archives;
  MakeScratch("extract");
  const std::string s = Scratch();

  Archive small{"small_files", s + "/include.zip"};
  Shell("cd /usr && zip -q -r " + small.path + " include");
  small.bytes = TreeBytes("/usr/include");

  std::string large = s + "/large";
  MakeLargeFiles(large);
  Archive big{"large_files", s + "/large.zip"};
  Shell("cd " + large + " && zip -q -r " + big.path + " .");
  big.bytes = TreeBytes(large);
  fs::remove_all(large);

  archives = {small, big};
  for (Archive& archive : archives) {
    archive.packed = archive.path + ".sfx";
    if (Shell(SFX_BUILD_DIR "/mksfx -o " + archive.packed + " " + archive.path) != 0) std::abort();
    if (const char* stub = std::getenv("FERROX_BENCH_BASELINE_STUB")) {
      archive.baseline = archive.path + ".baseline.sfx";
      if (Shell(SFX_BUILD_DIR "/mksfx --stub '" + std::string(stub) + "' -o " + archive.baseline +
                " " + archive.path) != 0)
        std::abort();
    }
  }
  return archives;
}

std::string OutputFolder() { return Scratch() + "/out"; }

// The state a pass needs, as the start-up leaves it.
void PrepareState(const Archive& archive) {
  static PlatformSeam seam;
  seam.answerMessageBox = [](const MessageBoxCall&) { return IDOK; };
  seam.idle = [](HWND) { return false; };
  InstallSeam(&seam);
  static bool prepared = false;
  if (!prepared) {
    sfx.messageBuffer = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, MESSAGE_BUFFER_SIZE));
    sfx.decodeWindow = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, DECODE_WINDOW_SIZE));
    sfx.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
    sfx.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
    MakeCrcTable();
    LoadMessages();
    prepared = true;
  }
  if (sfx.archiveFile) FileClose(sfx.archiveFile);
  sfx.archiveFile = FileOpen(archive.path.c_str(), OPEN_READ);
  lstrcpyn(sfx.selfPath, archive.path.c_str(), PATH_SIZE);
  AnsiToOem(OutputFolder().c_str(), sfx.targetFolder);
  StubHeaderData().archiveStart = 0;
  StubHeaderData().totalSize = static_cast<uint32_t>(archive.bytes);
}

int OnePass() {
  // The seam records every DOS call; a pass must not pay for the list left by the last.
  if (PlatformSeam* seam = CurrentSeam()) seam->dosCalls.clear();
  sfx.filesExtracted = 0;
  sfx.bytesDone = 0;
  sfx.bytesShown = 0;
  return RunExtraction();
}

// A value in kB from /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
  return -1;
}

// How far one pass raises the resident size above what the process held before it: run in
// a forked child, whose high-water mark starts at the size it inherits.
long PassPeakGrowthKb() {
  fs::remove_all(OutputFolder());
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    long before = StatusKb("VmRSS:");
    OnePass();
    long growth = StatusKb("VmHWM:") - before;
    if (write(pipeEnds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  long growth = -1;
  if (read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  waitpid(child, nullptr, 0);
  return growth;
}

void BM_Ferrox(benchmark::State& state) {
  const Archive& archive = Archives()[static_cast<size_t>(state.range(0))];
  state.SetLabel(archive.name);
  PrepareState(archive);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(OutputFolder());
    state.ResumeTiming();
    if (OnePass() != 0) {
      state.SkipWithError("the pass failed");
      break;
    }
  }
  state.counters["pass_peak_growth_kb"] = static_cast<double>(PassPeakGrowthKb());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * archive.bytes));
}

void RunPeer(benchmark::State& state, const std::string& commandTemplate) {
  const Archive& archive = Archives()[static_cast<size_t>(state.range(0))];
  state.SetLabel(archive.name);
  TimeCommand(state,
              FillIn(commandTemplate, {{"a", archive.path}, {"s", archive.packed}, {"b", archive.baseline},
                                       {"o", OutputFolder()}}),
              OutputFolder(), archive.bytes);
}

void BM_Stub(benchmark::State& state) { RunPeer(state, "FERROX_UI=batch {s} /AUTO {o} < /dev/null"); }
void BM_BaselineStub(benchmark::State& state) {
  RunPeer(state, "FERROX_UI=batch {b} /AUTO {o} < /dev/null");
}
void BM_Limit(benchmark::State& state) { RunPeer(state, SFX_BUILD_DIR "/bench/unzip_limit {a} {o}"); }
// The limit with its output in 2048-byte pieces, one write each, as ours must hand it on.
void BM_LimitPieces(benchmark::State& state) {
  RunPeer(state, SFX_BUILD_DIR "/bench/unzip_limit --pieces {a} {o}");
}
void BM_Unzip(benchmark::State& state) { RunPeer(state, "unzip -qq -o {a} -d {o}"); }
void BM_Bsdtar(benchmark::State& state) { RunPeer(state, "bsdtar -xf {a} -C {o}"); }
void BM_7zz(benchmark::State& state) { RunPeer(state, "7zz x -y -bso0 -bsp0 {a} -o{o}"); }
void BM_PythonZipfile(benchmark::State& state) {
  RunPeer(state, "python3 -c \"import sys,zipfile;zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])\" {a} {o}");
}

#define SIDE_BY_SIDE(bm) BENCHMARK(bm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
SIDE_BY_SIDE(BM_Stub);
SIDE_BY_SIDE(BM_Limit);
SIDE_BY_SIDE(BM_LimitPieces);
SIDE_BY_SIDE(BM_Ferrox);
SIDE_BY_SIDE(BM_Unzip);
SIDE_BY_SIDE(BM_Bsdtar);
SIDE_BY_SIDE(BM_7zz);
SIDE_BY_SIDE(BM_PythonZipfile);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("FERROX_BENCH_BASELINE_STUB"))
    benchmark::RegisterBenchmark("BM_BaselineStub", BM_BaselineStub)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  SideBySideReporter reporter("BM_Stub", "BM_Limit");
  RunSideBySide(argc, argv, reporter, [] { Archives(); });
  fs::remove_all(Scratch());
  return 0;
}
