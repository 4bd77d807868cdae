// CRC-32 by carry-less multiplication (x86 PCLMULQDQ).
//
// The data is seen as one long polynomial over GF(2), bit-reflected as the zip CRC has it.
// Four 128-bit accumulators take the first 64 bytes (the register XORed into the first
// four); each further 64 bytes fold into them: an accumulator's two 64-bit halves are
// multiplied by x^(512+64) and x^512 modulo the CRC polynomial (the constants k1, k2) and
// the products XORed with the next 16 bytes of its lane. The same step with k3, k4
// (x^(128+64), x^128) folds the four into one, and then any 16 bytes left. The 128 bits
// are reduced to 64 with k3 and k5 (x^64), and the last 64 to the 32-bit register by
// Barrett reduction (mu = floor(x^64 / P) and P itself). Each constant is the remainder
// of its power of x, reflected and shifted by one as the reflected product requires.
// The result equals the byte table's for every input: the table is the same polynomial
// division, one byte at a time.
#include "crypt/crc32_carryless.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

namespace {

constexpr uint64_t K1 = 0x0154442BD4, K2 = 0x01C6E41596;  // fold by 64 bytes
constexpr uint64_t K3 = 0x01751997D0, K4 = 0x00CCAA009E;  // fold by 16 bytes
constexpr uint64_t K5 = 0x0163CD6124;                     // 96 bits to 64
constexpr uint64_t P = 0x01DB710641, MU = 0x01F7011641;  // Barrett reduction

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i acc, __m128i k, __m128i next) {
  __m128i low = _mm_clmulepi64_si128(acc, k, 0x00);
  __m128i high = _mm_clmulepi64_si128(acc, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

// The processor's own answer (CPUID leaf 1). Asked directly rather than through
// __builtin_cpu_supports, whose runtime decodes every model and feature there is and would
// be the largest single piece of a stub that needs two bits. The instructions work on XMM
// registers only, which every x86-64 system saves, so no question to the system is needed.
bool CarrylessAvailable() {
  unsigned int eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (ecx & bit_PCLMUL) && (ecx & bit_SSE4_1);
}

__attribute__((target("pclmul,sse4.1"))) uint32_t FoldCrc(uint32_t crc, const uint8_t* p, size_t n) {
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  n -= 64;
  const __m128i k12 = _mm_set_epi64x(static_cast<long long>(K2), static_cast<long long>(K1));
  for (; n >= 64; n -= 64, p += 64) {
    x1 = Fold(x1, k12, Load(p));
    x2 = Fold(x2, k12, Load(p + 16));
    x3 = Fold(x3, k12, Load(p + 32));
    x4 = Fold(x4, k12, Load(p + 48));
  }
  const __m128i k34 = _mm_set_epi64x(static_cast<long long>(K4), static_cast<long long>(K3));
  x1 = Fold(x1, k34, x2);
  x1 = Fold(x1, k34, x3);
  x1 = Fold(x1, k34, x4);
  for (; n >= 16; n -= 16, p += 16) x1 = Fold(x1, k34, Load(p));

  // 128 bits to 64: the low half times k4 onto the high half, then the low 32 bits of
  // that times k5 onto the 64 above them.
  const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k34, 0x10));
  const __m128i k5 = _mm_set_epi64x(0, static_cast<long long>(K5));
  x = _mm_xor_si128(_mm_srli_si128(x, 4), _mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00));

  // Barrett: the quotient from mu, times P, cancels all but the 32-bit remainder.
  const __m128i pmu = _mm_set_epi64x(static_cast<long long>(MU), static_cast<long long>(P));
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), pmu, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), pmu, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, q), 1));
}

#else

bool CarrylessAvailable() { return false; }
uint32_t FoldCrc(uint32_t crc, const uint8_t*, size_t) { return crc; }

#endif
