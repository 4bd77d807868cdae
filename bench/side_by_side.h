// What the whole-program benchmarks share: running a program as a shell command, and a
// report that ends with each program's median set against a yardstick and against the
// subject of the comparison.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// The exit status of command run by the shell; -1 when it did not end normally.
int Shell(const std::string& command);

// The run's scratch folder, below /dev/shm: "" until MakeScratch has made it.
std::string& Scratch();
// Makes the scratch folder /dev/shm/ferrox-bench-NAME-XXXXXX; the program ends if it cannot.
void MakeScratch(const std::string& name);

// The bytes of the regular files below root.
uint64_t TreeBytes(const std::string& root);

// command with every "{key}" replaced by values' entry for key.
std::string FillIn(std::string command, const std::map<std::string, std::string>& values);

// Times command, run by the shell, once per iteration of state: output is emptied and made
// again, untimed, before each run, and removed after the last. bytes is what one run
// unpacks; a failing command ends the benchmark with an error.
void TimeCommand(benchmark::State& state, const std::string& command, const std::string& output,
                 uint64_t bytes);

// The large files of both benchmarks, made in folder: about 200 MB in four files, text
// (headers, documentation) and binary (libraries, programs) joined from what the machine
// holds.
void MakeLargeFiles(const std::string& folder);

// The console report, then per label (data set) the median wall time of each benchmark,
// that time over the yardstick's, the subject's time over it, and the median of each
// counter named in ratioCounters over that of counterYardstick (sizes, say).
class SideBySideReporter : public benchmark::ConsoleReporter {
 public:
  SideBySideReporter(std::string subject, std::string yardstick,
                     std::vector<std::string> ratioCounters = {}, std::string counterYardstick = "")
      : subject_(std::move(subject)), yardstick_(std::move(yardstick)),
        counterYardstick_(counterYardstick.empty() ? yardstick_ : std::move(counterYardstick)),
        ratioCounters_(std::move(ratioCounters)) {}
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Median {
    double milliseconds = 0;
    std::map<std::string, double> counters;
  };
  std::string subject_, yardstick_, counterYardstick_;
  std::vector<std::string> ratioCounters_;
  std::vector<std::string> labels_, names_;  // in the order first seen
  std::map<std::string, std::map<std::string, Median>> medians_;  // label, benchmark
};

// Runs the registered benchmarks with this report. Unless the command line says otherwise,
// each runs five times, the repetitions of all of them interleaved in random order (a slow
// spell of a shared machine then falls on all alike), and only the aggregates are shown.
// prepare makes the data once the command line has been read.
void RunSideBySide(int argc, char** argv, SideBySideReporter& reporter,
                   const std::function<void()>& prepare);
