// The platform test double's kernel side: scoped installation and DOS answer rules.
#include "support/scoped_seam.h"

#include <gtest/gtest.h>

#include <algorithm>

// Installs a PlatformSeam whose DOS hook walks rules_ until one answers, and puts the previous
// seam back on destruction, so nested instances must end in reverse order. The helpers add rules
// to the list, while the checks read what the seam recorded.
ScopedSeam::ScopedSeam() : previous_(CurrentSeam()) {
  seam_.dos = [this](DosRegs& regs) {
    for (auto& rule : rules_)
      if (rule(regs)) return true;
    return false;
  };
  InstallSeam(&seam_);
}

ScopedSeam::~ScopedSeam() { InstallSeam(previous_); }

bool ScopedSeam::Matches(WORD function, WORD ax) {
  // 0x3D matches an AX of 0x3D02 by its high byte, but 0x716C needs the whole AX to be equal.
  return function <= 0xFF ? (ax >> 8) == function : ax == function;
}

void ScopedSeam::FailDos(WORD function, WORD error) {
  rules_.push_back([function, error](DosRegs& regs) {
    if (!Matches(function, regs.ax)) return false;
    regs.carry = true;
    regs.ax = error;
    return true;
  });
}

void ScopedSeam::NoLongNames() {
  rules_.push_back([](DosRegs& regs) {
    if ((regs.ax >> 8) != 0x71) return false;
    regs.carry = true;
    regs.ax = DOS_UNSUPPORTED;
    return true;
  });
}

void ScopedSeam::ShortWrites(WORD limit) {
  rules_.push_back([limit](DosRegs& regs) {
    // A write of zero bytes sets the file's length in DOS, so it is left to later rules or the
    // real service.
    if ((regs.ax >> 8) != 0x40 || regs.cx == 0) return false;
    regs.cx = std::min(regs.cx, limit);
    RealDos(regs);
    return true;
  });
}

void ScopedSeam::AnswerDos(std::function<bool(DosRegs& regs)> rule) { rules_.push_back(std::move(rule)); }

void ScopedSeam::RealDos(DosRegs& regs) {
  PlatformSeam* installed = CurrentSeam();
  // With the seam still in place, a rule that calls RealDos would be asked about its own call
  // again, without end.
  InstallSeam(nullptr);
  DOS3Call(regs);
  InstallSeam(installed);
}

size_t ScopedSeam::CountCalls(WORD function) const {
  return static_cast<size_t>(std::count_if(seam_.dosCalls.begin(), seam_.dosCalls.end(),
                                           [function](WORD ax) { return Matches(function, ax); }));
}

void ScopedSeam::ExpectOneStopBox(const std::string& text) const {
  // The assertion leaves the function here, so the index below is not reached with an empty list.
  ASSERT_EQ(seam_.messageBoxes.size(), 1u);
  const MessageBoxCall& box = seam_.messageBoxes[0];
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.caption, "Ferrox Self-Extractor");
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.style, MB_ICONSTOP);
}
