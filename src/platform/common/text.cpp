// The text services: a small wsprintf and the lstr family, the same on every system.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/kernel.h"

namespace {

// Formats into out, writing at most size - 1 characters and always a NUL (size > 0).
// Knows %s, %d, %u, %x, %lx, %ld, %lu with an optional 0 flag and width, and %%.
int FormatInto(char* out, size_t size, const char* format, va_list args) {
  size_t used = 0;
  size_t total = 0;
  auto put = [&](char c) {
    if (used + 1 < size) out[used++] = c;
    ++total;
  };
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      put(*f);
      continue;
    }
    ++f;
    if (*f == '%') {
      put('%');
      continue;
    }
    bool zero = false;
    if (*f == '0') {
      zero = true;
      ++f;
    }
    int width = 0;
    while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
    bool isLong = false;
    if (*f == 'l') {
      isLong = true;
      ++f;
    }
    char digits[24];
    int n = 0;
    switch (*f) {
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "";
        int len = static_cast<int>(strlen(s));
        for (int i = len; i < width; ++i) put(' ');
        for (; *s; ++s) put(*s);
        continue;
      }
      case 'd':
        n = isLong ? snprintf(digits, sizeof digits, "%ld", static_cast<long>(va_arg(args, int32_t)))
                   : snprintf(digits, sizeof digits, "%d", va_arg(args, int));
        break;
      case 'u':
        n = isLong ? snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(va_arg(args, uint32_t)))
                   : snprintf(digits, sizeof digits, "%u", va_arg(args, unsigned));
        break;
      case 'x':
      case 'X': {
        unsigned long v = isLong ? static_cast<unsigned long>(va_arg(args, uint32_t))
                                 : static_cast<unsigned long>(va_arg(args, unsigned));
        n = snprintf(digits, sizeof digits, *f == 'x' ? "%lx" : "%lX", v);
        break;
      }
      case '\0':
        --f;
        continue;
      default:
        put('%');
        put(*f);
        continue;
    }
    bool negative = digits[0] == '-';
    if (negative && zero) put('-');
    for (int i = n; i < width; ++i) put(zero ? '0' : ' ');
    for (int i = (negative && zero) ? 1 : 0; i < n; ++i) put(digits[i]);
  }
  if (size > 0) out[used] = '\0';
  return static_cast<int>(total < size ? total : (size ? size - 1 : 0));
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
