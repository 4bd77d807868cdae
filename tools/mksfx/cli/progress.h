// Progress of a long packing run on standard error, shown only when that is a terminal.
#pragma once

#include <cstdint>
#include <string>

class Progress {
 public:
  Progress(const std::string& what, uint64_t total);
  void Advance(uint64_t bytes);
  void Finish();

 private:
  void Show();

  std::string what_;
  uint64_t total_;
  uint64_t done_ = 0;
  int shown_ = -1;  // the percentage on the line now
  bool enabled_;
};
