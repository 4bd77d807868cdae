// WriteMixedData (mixed_data.h).
#include "support/mixed_data.h"

#include <algorithm>
#include <cstdio>

bool WriteMixedData(const std::string& path, uint64_t size) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::string block;
  uint32_t noise = 12345;
  bool ok = true;
  for (uint64_t done = 0, index = 0; done < size && ok; ++index) {
    block.clear();
    char line[64];
    for (int i = 0; block.size() < (1u << 20) - 4096; ++i) {
      int n = std::snprintf(line, sizeof line, "block %012llu line %06d\n",
                            static_cast<unsigned long long>(index), i);
      block.append(line, static_cast<size_t>(n));
    }
    while (block.size() < (1u << 20)) {
      noise = noise * 1103515245 + 12345;
      block += static_cast<char>(noise >> 24);
    }
    size_t count = static_cast<size_t>(std::min<uint64_t>(block.size(), size - done));
    ok = std::fwrite(block.data(), 1, count, out) == count;
    done += count;
  }
  return std::fclose(out) == 0 && ok;
}
