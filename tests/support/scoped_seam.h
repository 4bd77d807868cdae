// A test double of the platform for one test: installs a PlatformSeam and removes it.
//
// The DOS helpers add rules that are tried in the order added; the first rule that
// matches a call answers it, and a call no rule matches goes to the real service. A
// function is named by its full AX (0x716C) or, for a value up to 0xFF, by AH alone
// (0x3D matches every access mode of 3Dh).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/seam.h"

class ScopedSeam {
 public:
  ScopedSeam();
  ~ScopedSeam();
  ScopedSeam(const ScopedSeam&) = delete;
  ScopedSeam& operator=(const ScopedSeam&) = delete;

  PlatformSeam& seam() { return seam_; }
  PlatformSeam* operator->() { return &seam_; }

  // Function `function` fails with carry set and `error` in AX.
  void FailDos(WORD function, WORD error);
  // Every long-name function (71xxh) answers 7100h, as a system without them does.
  void NoLongNames();
  // Writes (40h with a count above 0) write at most `limit` bytes for real and report
  // that count, as a full disk does.
  void ShortWrites(WORD limit);
  // A rule of the test's own: return true when it answered the call.
  void AnswerDos(std::function<bool(DosRegs& regs)> rule);
  // Runs the real service for regs, bypassing the rules and the record.
  static void RealDos(DosRegs& regs);

  // How many calls with this function (as above) were made so far.
  size_t CountCalls(WORD function) const;

  // The one message box of a start that failed: the only box shown, with this text, the
  // program's caption, no owner and the stop icon.
  void ExpectOneStopBox(const std::string& text) const;

 private:
  static bool Matches(WORD function, WORD ax);
  PlatformSeam seam_;
  PlatformSeam* previous_;
  std::vector<std::function<bool(DosRegs&)>> rules_;
};
