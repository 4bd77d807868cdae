// bench_crypt: the cipher work of AES entries, on the AES and SHA instructions and on the
// portable code: counter mode alone, counter mode with the authentication code (what the
// stub does to every byte of an AES entry), SHA-1, and the key derivation that every AES
// entry costs once (PBKDF2-HMAC-SHA1, 1000 iterations, 66 bytes for AES-256).
#include <benchmark/benchmark.h>

#include <vector>

#include "crypt/aes.h"
#include "crypt/sha1.h"

namespace {

constexpr size_t PIECE = 2048;  // the stub's input pieces
constexpr size_t BYTES = 1 << 20;

// range(0): 1 for the instructions, 0 for the portable code.
bool ChoosePath(benchmark::State& state) {
  bool wanted = state.range(0) != 0;
  if (UseAesInstructions(wanted) != wanted || UseShaInstructions(wanted) != wanted) {
    state.SkipWithError("no AES or SHA instructions here");
    return false;
  }
  state.SetLabel(wanted ? "instructions" : "portable");
  return true;
}

void BM_CounterMode(benchmark::State& state) {
  if (!ChoosePath(state)) return;
  std::vector<uint8_t> data(BYTES, 0x5A), key(32, 7);
  AesCounterMode mode;
  CounterStart(mode, key.data(), 32);
  for (auto _ : state)
    for (size_t at = 0; at < BYTES; at += PIECE) CounterApply(mode, data.data() + at, PIECE);
  benchmark::DoNotOptimize(data.data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BYTES));
}

void BM_CounterModeAndCode(benchmark::State& state) {
  if (!ChoosePath(state)) return;
  std::vector<uint8_t> data(BYTES, 0x5A), key(32, 7);
  AesCounterMode mode;
  CounterStart(mode, key.data(), 32);
  HmacSha1 mac;
  HmacStart(mac, key.data(), 32);
  for (auto _ : state)
    for (size_t at = 0; at < BYTES; at += PIECE) {
      HmacUpdate(mac, data.data() + at, PIECE);
      CounterApply(mode, data.data() + at, PIECE);
    }
  benchmark::DoNotOptimize(data.data());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BYTES));
}

void BM_Sha1(benchmark::State& state) {
  if (!ChoosePath(state)) return;
  std::vector<uint8_t> data(BYTES, 0x5A);
  Sha1 sha;
  Sha1Start(sha);
  for (auto _ : state) Sha1Update(sha, data.data(), BYTES);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BYTES));
}

// One AES-256 entry's keys and verifier.
void BM_KeyDerivationPerEntry(benchmark::State& state) {
  if (!ChoosePath(state)) return;
  const uint8_t password[] = "open sesame", salt[16] = {1, 2, 3};
  uint8_t out[66];
  for (auto _ : state) {
    Pbkdf2Sha1(password, sizeof password - 1, salt, sizeof salt, 1000, out, sizeof out);
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(BM_CounterMode)->Arg(1)->Arg(0);
BENCHMARK(BM_CounterModeAndCode)->Arg(1)->Arg(0);
BENCHMARK(BM_Sha1)->Arg(1)->Arg(0);
BENCHMARK(BM_KeyDerivationPerEntry)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
