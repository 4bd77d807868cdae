// The text services: a small wsprintf and the lstr family, the same on every system.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "platform/kernel.h"

static_assert(sizeof(int) == sizeof(int32_t), "wsprintf takes %d and %ld alike");

namespace {

// The digits of v in base 10 or 16, most significant first, into out; their count. Done
// here rather than by the C library's formatter, which on Windows is mingw's own (its
// floating-point conversions come with it, about 25 KB of the stub).
int PutDigits(char* out, uint32_t v, uint32_t base, bool upper) {
  char reversed[10];
  int n = 0;
  do {
    uint32_t digit = v % base;
    reversed[n++] = static_cast<char>(digit < 10 ? '0' + digit : (upper ? 'A' : 'a') + digit - 10);
    v /= base;
  } while (v);
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// A signed value: a '-' and the digits of its magnitude.
int PutSigned(char* out, int32_t v) {
  if (v >= 0) return PutDigits(out, static_cast<uint32_t>(v), 10, false);
  out[0] = '-';
  return 1 + PutDigits(out + 1, 0u - static_cast<uint32_t>(v), 10, false);
}

// Formats into out, writing at most size - 1 characters and always a NUL (size > 0).
// Knows %s, %d, %u, %x, %lx, %ld, %lu with an optional 0 flag and width, and %%.
int FormatInto(char* out, size_t size, const char* format, va_list args) {
  // What does not fit is dropped: the answer is the count of characters written.
  size_t used = 0;
  auto put = [&](char c) {
    if (used + 1 < size) out[used++] = c;
  };
  for (const char* f = format; *f; ++f) {
    if (*f != '%' || *++f == '%') {
      put(*f);
      continue;
    }
    bool zero = *f == '0';
    if (zero) ++f;
    int width = 0;
    while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
    if (*f == 'l') ++f;
    // What the conversion puts out after its padding: n characters at piece.
    char digits[24];
    const char* piece = digits;
    int n;
    switch (*f) {
      case 's':
        piece = va_arg(args, const char*);
        if (!piece) piece = "";
        n = static_cast<int>(strlen(piece));
        zero = false;  // a text is padded with blanks
        break;
      // %l takes a 32-bit value, as the 16-bit service's long was; int is 32 bits as well,
      // so a number is taken the same way with or without it.
      case 'd':
        n = PutSigned(digits, va_arg(args, int32_t));
        break;
      case 'u':
      case 'x':
      case 'X':
        n = PutDigits(digits, va_arg(args, uint32_t), *f == 'u' ? 10 : 16, *f == 'X');
        break;
      case '\0':
        --f;
        continue;
      default:  // not a conversion: the '%' and the character, flags and width dropped
        digits[0] = '%';
        digits[1] = *f;
        n = 2;
        width = 0;
        break;
    }
    // Zeros go between the sign and the digits.
    if (zero && *piece == '-') {
      put('-');
      ++piece;
      --n;
      --width;
    }
    for (int i = n; i < width; ++i) put(zero ? '0' : ' ');
    for (int i = 0; i < n; ++i) put(piece[i]);
  }
  if (size > 0) out[used] = '\0';
  return static_cast<int>(used);
}

}  // namespace

int wsprintf(char* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The classic service writes at most 1024 bytes.
  int n = FormatInto(out, 1024, format, args);
  va_end(args);
  return n;
}

int wsprintfN(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatInto(out, size, format, args);
  va_end(args);
  return n;
}

char* lstrcpy(char* dest, const char* src) { return static_cast<char*>(memmove(dest, src, strlen(src) + 1)); }

char* lstrcpyn(char* dest, const char* src, int size) {
  if (size <= 0) return dest;
  size_t n = strnlen(src, static_cast<size_t>(size - 1));
  memmove(dest, src, n);
  dest[n] = '\0';
  return dest;
}

char* lstrcat(char* dest, const char* src) {
  lstrcpy(dest + strlen(dest), src);
  return dest;
}

int lstrlen(const char* text) { return text ? static_cast<int>(strlen(text)) : 0; }

int lstrcmpi(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}
