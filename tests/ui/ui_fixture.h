// The fixture of the dialog tests: a fresh shared state with the stub's own texts loaded,
// the platform double installed, and the stub header restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spine/sfx_state.h"
#include "support/scoped_seam.h"

class StubTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the option bytes of the stub header for this test.
  void SetFlags(uint8_t flagsA, uint8_t flagsB);
  // The texts of every message box shown so far.
  std::vector<std::string> BoxTexts();

  ScopedSeam seam;

 private:
  SfxHeader savedHeader_{};
};

// Writes a header field through the volatile access the stub reads it by.
void SetHeaderField(uint32_t SfxHeader::*field, uint32_t value);
