// SHA-1's compression on the x86 SHA instructions. The state lives in two registers: A to
// D in one (A in the highest lane), E in the highest lane of another. Each group of four
// rounds adds the next four message words to E (sha1nexte, which also rotates the E that
// the group before left), runs the rounds (sha1rnds4, its function and constant chosen by
// the group's number / 5) and keeps the old A to D as the next group's E. The message
// schedule runs three groups ahead in four registers: sha1msg1 and an XOR start the
// next words, sha1msg2 finishes them.
#include "crypt/sha1_instructions.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

// CPUID leaf 7 for the SHA instructions, leaf 1 for the byte shuffle (SSSE3) and SSE4.1.
bool ShaInstructionsAvailable() {
  unsigned int eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  if (!(ecx & bit_SSSE3) || !(ecx & bit_SSE4_1)) return false;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return (ebx & bit_SHA) != 0;
}

namespace {

#define SHA_TARGET __attribute__((target("sha,ssse3,sse4.1"), always_inline))

// Rounds 4 G to 4 G + 3, with m[G % 4] holding their message words.
template <int G>
SHA_TARGET inline void Group(__m128i (&m)[4], __m128i& abcd, __m128i& e, __m128i& nextE) {
  if constexpr (G == 0)
    e = _mm_add_epi32(e, m[0]);
  else
    e = _mm_sha1nexte_epu32(e, m[G % 4]);
  nextE = abcd;
  abcd = _mm_sha1rnds4_epu32(abcd, e, G / 5);
  if constexpr (G >= 3 && G <= 18) m[(G + 1) % 4] = _mm_sha1msg2_epu32(m[(G + 1) % 4], m[G % 4]);
  if constexpr (G >= 1 && G <= 16) m[(G + 3) % 4] = _mm_sha1msg1_epu32(m[(G + 3) % 4], m[G % 4]);
  if constexpr (G >= 2 && G <= 17) m[(G + 2) % 4] = _mm_xor_si128(m[(G + 2) % 4], m[G % 4]);
}

template <int... G>
SHA_TARGET inline void AllGroups(std::integer_sequence<int, G...>, __m128i (&m)[4], __m128i& abcd,
                                 __m128i& e0, __m128i& e1) {
  // The two E registers take turns: even groups use e0 and leave e1, odd ones the reverse.
  ((G % 2 == 0 ? Group<G>(m, abcd, e0, e1) : Group<G>(m, abcd, e1, e0)), ...);
}

}  // namespace

__attribute__((target("sha,ssse3,sse4.1"))) void Sha1BlocksByInstructions(uint32_t* h, const uint8_t* data,
                                                                         size_t blocks) {
  const __m128i wordOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0x1B);
  __m128i e0 = _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0);
  for (; blocks > 0; --blocks, data += 64) {
    __m128i savedAbcd = abcd, savedE = e0, e1;
    __m128i m[4];
    for (int i = 0; i < 4; ++i)
      m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), wordOrder);
    AllGroups(std::make_integer_sequence<int, 20>(), m, abcd, e0, e1);
    // After the twentieth group the E of the next block's first group is in e0.
    e0 = _mm_sha1nexte_epu32(e0, savedE);
    abcd = _mm_add_epi32(abcd, savedAbcd);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_shuffle_epi32(abcd, 0x1B));
  h[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

#else

bool ShaInstructionsAvailable() { return false; }
void Sha1BlocksByInstructions(uint32_t*, const uint8_t*, size_t) {}

#endif
