// Progress: one line on the terminal, rewritten in place whenever the percentage changes.
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr uint64_t WORTH_SHOWING = 4 << 20;  // smaller runs finish before anyone looks
}

Progress::Progress(const std::string& what, uint64_t total)
    : what_(what), total_(total), enabled_(isatty(STDERR_FILENO) && total >= WORTH_SHOWING) {}

void Progress::Advance(uint64_t bytes) {
  done_ += bytes;
  if (enabled_) Show();
}

void Progress::Show() {
  int percent = total_ ? static_cast<int>(done_ * 100 / total_) : 100;
  if (percent > 100) percent = 100;
  if (percent == shown_) return;
  shown_ = percent;
  std::fprintf(stderr, "\rmksfx: %s %3d%%", what_.c_str(), percent);
  std::fflush(stderr);
}

void Progress::Finish() {
  if (enabled_ && shown_ >= 0) std::fprintf(stderr, "\n");
}
