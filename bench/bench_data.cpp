// Benchmark data: what the machine has at hand, cut to size.
#include "bench_data.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Files under a folder whose names end with suffix, concatenated until size is reached.
std::string Gather(const std::string& folder, const std::string& suffix, size_t size) {
  std::string out;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator() && out.size() < size;
       it.increment(error)) {
    const std::string name = it->path().string();
    if (it->is_regular_file(error) && name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      out += Slurp(it->path());
  }
  return out;
}

std::string Fill(std::string seed, size_t size) {
  if (seed.empty()) throw std::runtime_error("no sample data found");
  std::string out;
  while (out.size() < size) out += seed;
  out.resize(size);
  return out;
}

}  // namespace

std::vector<DataSet> MakeDataSets(size_t size) {
  std::vector<DataSet> sets;
  // Source code and documentation: text.
  std::string text = Gather(SFX_SOURCE_DIR "/src", ".cpp", size) +
                     Gather(SFX_SOURCE_DIR "/src", ".h", size) + Gather("/usr/share/doc", ".txt", size);
  sets.push_back({"text", Fill(text, size)});
  // A large executable: machine code and tables.
  sets.push_back({"binary", Fill(Slurp("/usr/bin/cmake"), size)});
  // Compressed files as they lie on disk.
  sets.push_back({"compressed", Fill(Gather("/usr/share/doc", ".gz", size), size)});
  // Runs of one byte and short patterns repeated.
  std::mt19937 random(3);
  std::string repetitive;
  while (repetitive.size() < size) {
    size_t run = 100 + random() % 5000;
    std::string pattern(1 + random() % 12, '\0');
    for (char& c : pattern) c = static_cast<char>('a' + random() % 4);
    for (size_t i = 0; i < run; ++i) repetitive += pattern[i % pattern.size()];
  }
  sets.push_back({"repetitive", Fill(repetitive, size)});
  return sets;
}

std::string DeflateRaw(const std::string& data, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}
