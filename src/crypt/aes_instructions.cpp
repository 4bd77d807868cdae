// Counter mode on the x86 AES instructions: eight blocks at a time, so that the
// instructions of one round overlap instead of waiting on each other. The round keys are
// those of AesSetKey, whose byte order is the instructions' own.
#include "crypt/aes_instructions.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

// CPUID leaf 1, asked directly as for the carry-less CRC (crc32_carryless.cpp).
bool AesInstructionsAvailable() {
  unsigned int eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (ecx & bit_AES) != 0;
}

namespace {

constexpr int LANES = 8;

__attribute__((target("aes,sse2"))) inline __m128i Counter(uint64_t n) {
  return _mm_set_epi64x(0, static_cast<long long>(n));  // little-endian, high half 0
}

}  // namespace

__attribute__((target("aes,sse2"))) void CounterBlocks(const AesKey& key, uint64_t& counter,
                                                       uint8_t* data, size_t blocks) {
  __m128i k[AES_MAX_ROUNDS + 1];
  const int rounds = key.rounds;
  for (int r = 0; r <= rounds; ++r) k[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key.roundKeys[r]));
  uint64_t n = counter;
  for (; blocks >= LANES; blocks -= LANES, data += LANES * AES_BLOCK, n += LANES) {
    __m128i b[LANES];
    for (int j = 0; j < LANES; ++j) b[j] = _mm_xor_si128(Counter(n + 1 + j), k[0]);
    for (int r = 1; r < rounds; ++r)
      for (int j = 0; j < LANES; ++j) b[j] = _mm_aesenc_si128(b[j], k[r]);
    for (int j = 0; j < LANES; ++j) {
      __m128i* at = reinterpret_cast<__m128i*>(data + j * AES_BLOCK);
      __m128i stream = _mm_aesenclast_si128(b[j], k[rounds]);
      _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), stream));
    }
  }
  for (; blocks > 0; --blocks, data += AES_BLOCK) {
    __m128i b = _mm_xor_si128(Counter(++n), k[0]);
    for (int r = 1; r < rounds; ++r) b = _mm_aesenc_si128(b, k[r]);
    __m128i* at = reinterpret_cast<__m128i*>(data);
    _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), _mm_aesenclast_si128(b, k[rounds])));
  }
  counter = n;
}

#else

bool AesInstructionsAvailable() { return false; }
void CounterBlocks(const AesKey&, uint64_t&, uint8_t*, size_t) {}

#endif
