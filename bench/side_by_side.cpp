// SideBySideReporter and the defaults of a side-by-side run.
#include "side_by_side.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// Runs whole programs as timed shell commands and prints how their median times compare.
// TimeCommand runs a command through Shell in a benchmark loop, while the folder, size and
// template helpers serve to set up its inputs. RunSideBySide merges default flags into the command
// line, then prepares the data, then runs the benchmarks into a SideBySideReporter. That reporter
// gathers medians in ReportRuns and can print ratios only in Finalize, once the yardstick and the
// subject have both been seen.
int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  // A command killed by a signal has no exit status and gives -1, so callers can treat any nonzero
  // result as failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string& Scratch() {
  static std::string folder;
  return folder;
}

void MakeScratch(const std::string& name) {
  // mkdtemp overwrites the six X's in place, so the pattern must be a writable string; afterwards
  // it holds the real path.
  std::string pattern = "/dev/shm/ferrox-bench-" + name + "-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  Scratch() = pattern;
}

uint64_t TreeBytes(const std::string& root) {
  uint64_t total = 0;
  // Links to folders are not followed, but a link to a regular file counts with its target's size.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

std::string FillIn(std::string command, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    std::string mark = "{" + key + "}";
    // The search restarts from the beginning after each replacement, so a value must not contain
    // its own mark. Keys go in map order: a value for "a" that holds "{b}" has that filled in too,
    // but not the reverse.
    for (size_t at; (at = command.find(mark)) != std::string::npos;) command.replace(at, mark.size(), value);
  }
  return command;
}

void TimeCommand(benchmark::State& state, const std::string& command, const std::string& output,
                 uint64_t bytes) {
  namespace fs = std::filesystem;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(output);
    fs::create_directories(output);
    state.ResumeTiming();
    if (Shell(command) != 0) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  }
  fs::remove_all(output);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

namespace {

// Up to size bytes of the regular files below root whose paths hold suffix, joined and
// repeated as needed.
void WriteJoined(const std::string& path, const std::string& root, const std::string& suffix,
                 uint64_t size) {
  namespace fs = std::filesystem;
  std::ofstream out(path, std::ios::binary);
  uint64_t written = 0;
  // Passes over root repeat until size is reached, so root must hold at least one readable,
  // non-empty match.
  while (written < size) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      // The suffix may stand anywhere in the path: ".so" also takes a name ending in ".so.1".
      if (!entry.is_regular_file() || entry.path().string().find(suffix) == std::string::npos)
        continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Cuts the last file to fit: with 100 bytes wanted and 70 written, a 50-byte file gives 30.
      // The subtraction cannot wrap, as written stays below size here.
      if (bytes.size() > size - written) bytes.resize(size - written);
      out << bytes;
      written += bytes.size();
      if (written >= size) break;
    }
  }
}

}  // namespace

void MakeLargeFiles(const std::string& folder) {
  std::filesystem::create_directories(folder);
  WriteJoined(folder + "/text1.txt", "/usr/include", ".h", 60u << 20);
  WriteJoined(folder + "/text2.txt", "/usr/share", ".txt", 40u << 20);
  WriteJoined(folder + "/binary1.bin", "/usr/lib/x86_64-linux-gnu", ".so", 60u << 20);
  WriteJoined(folder + "/binary2.bin", "/usr/bin", "", 40u << 20);
}

namespace {

// The adjusted time is per iteration and in the run's own unit, so 2500 microseconds become 2.5.
double Milliseconds(const benchmark::BenchmarkReporter::Run& run) {
  double value = run.GetAdjustedRealTime();
  switch (run.time_unit) {
    case benchmark::kNanosecond: return value / 1e6;
    case benchmark::kMicrosecond: return value / 1e3;
    case benchmark::kMillisecond: return value;
    case benchmark::kSecond: return value * 1e3;
  }
  return value;
}

}  // namespace

void SideBySideReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // The median of repetitions, or the one run when there are none.
    bool aggregate = run.run_type == Run::RT_Aggregate;
    if (aggregate && run.aggregate_name != "median") continue;
    // Single repetitions are dropped because their median arrives as an aggregate run.
    if (!aggregate && run.repetitions > 1) continue;
    if (run.error_occurred) continue;
    const std::string& name = run.run_name.function_name;
    if (std::find(labels_.begin(), labels_.end(), run.report_label) == labels_.end())
      labels_.push_back(run.report_label);
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
    // A later run with the same label and name overwrites the earlier figures.
    Median& median = medians_[run.report_label][name];
    median.milliseconds = Milliseconds(run);
    for (const auto& [counter, value] : run.counters) median.counters[counter] = value.value;
  }
}

void SideBySideReporter::Finalize() {
  ConsoleReporter::Finalize();
  // Repetitions arrive in random order: the subject first, the yardstick next, then by name.
  std::sort(labels_.begin(), labels_.end());
  auto rank = [this](const std::string& name) { return name == subject_ ? 0 : name == yardstick_ ? 1 : 2; };
  std::sort(names_.begin(), names_.end(), [&](const std::string& a, const std::string& b) {
    return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
  });
  for (const std::string& label : labels_) {
    auto& row = medians_[label];
    std::printf("\n%s: median wall time, over %s's, and %s's over it\n", label.c_str(),
                yardstick_.c_str(), subject_.c_str());
    for (const std::string& name : names_) {
      // names_ spans all labels, so a benchmark may be absent from this one; the check also keeps
      // row[name] from inserting an empty entry.
      if (!row.count(name)) continue;
      const Median& m = row[name];
      std::printf("  %-22s %10.1f ms", name.c_str(), m.milliseconds);
      // With a yardstick of 200 ms and a subject of 300 ms, a 400 ms benchmark shows 2.00 here and
      // 0.75 in the next column.
      if (row.count(yardstick_)) std::printf("   %6.2f of %s", m.milliseconds / row[yardstick_].milliseconds, yardstick_.c_str());
      if (row.count(subject_)) std::printf("   %s %6.2f of it", subject_.c_str(), row[subject_].milliseconds / m.milliseconds);
      for (const std::string& counter : ratioCounters_) {
        if (!m.counters.count(counter)) continue;
        std::printf("   %s %.0f", counter.c_str(), m.counters.at(counter));
        if (row.count(counterYardstick_) && row[counterYardstick_].counters.count(counter))
          std::printf(" (%.4f of %s)", m.counters.at(counter) / row[counterYardstick_].counters.at(counter),
                      counterYardstick_.c_str());
      }
      std::printf("\n");
    }
  }
  std::fflush(stdout);
}

void RunSideBySide(int argc, char** argv, SideBySideReporter& reporter,
                   const std::function<void()>& prepare) {
  std::vector<std::string> defaults = {"--benchmark_enable_random_interleaving=true",
                                       "--benchmark_repetitions=5",
                                       "--benchmark_report_aggregates_only=true"};
  // These pointers lead into argv and defaults, so defaults must outlive args and its strings must
  // not be changed.
  std::vector<char*> args(argv, argv + argc);
  for (std::string& flag : defaults) {
    std::string key = flag.substr(0, flag.find('='));
    bool given = false;
    // rfind from position 0 tests only for a prefix: "--benchmark_repetitions=3" suppresses the
    // default of 5.
    for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).rfind(key, 0) == 0;
    // Inserted just after the program name, which has to stay first.
    if (!given) args.insert(args.begin() + 1, flag.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  prepare();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
