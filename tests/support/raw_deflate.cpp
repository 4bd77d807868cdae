// Raw DEFLATE made by zlib for the tests.
#include "support/raw_deflate.h"

#include <stdexcept>

// Compresses the input with a single deflate call into a buffer sized beforehand, so no output
// loop is needed. The negative window bits select raw output.
std::string RawDeflate(const std::string& data, int level, int strategy, int memLevel) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, memLevel, strategy) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Checked after deflateEnd, so zlib's state is released before the throw too.
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}
