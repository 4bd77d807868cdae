// EntryDecoder: reads the data in pieces, decrypts each in place, inflates it into a buffer
// that is only counted and CRC'd, and stops as soon as the output passes the size that the
// headers give (an entry that says 10 bytes and holds 2 GiB is found after 10 bytes).
//
// The cipher's keys are the decoder's own, so that the workers decrypt side by side.
#include "zip/entry_check.h"

#include <zlib.h>

#include <algorithm>

#include "pack/piece_deflater.h"

namespace {

// Decodes one entry piece by piece and returns the first thing found wrong as a text, leaving the
// decision to the caller. Check reads into in_, lets CipherKeys decrypt there, inflates into out_
// or takes stored bytes as they are, and carries a CRC and a byte count through to a final
// comparison with the headers. The inflate state and both buffers are reused, so one decoder must
// not run two checks at once.
constexpr uint16_t METHOD_STORED = 0;
constexpr size_t READ_PIECE = 1 << 18;
constexpr size_t ENCRYPTION_HEADER = 12;

z_stream* Stream(void* state) { return static_cast<z_stream*>(state); }

// The traditional zip cipher, with keys of its own.
class CipherKeys {
 public:
  // The keys start from the zip format's fixed values and take in the password byte by byte. After
  // that they depend on every decrypted byte, so the data must pass through Decrypt in order, with
  // none skipped.
  explicit CipherKeys(const std::string& password) {
    for (char c : password) Update(static_cast<uint8_t>(c));
  }
  void Decrypt(char* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      uint32_t temp = (keys_[2] | 2) & 0xFFFF;
      uint8_t plain = static_cast<uint8_t>(data[i]) ^ static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
      data[i] = static_cast<char>(plain);
      Update(plain);
    }
  }

 private:
  static uint32_t CrcStep(uint32_t crc, uint8_t byte) {
    return static_cast<uint32_t>(get_crc_table()[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
  }
  void Update(uint8_t plain) {
    keys_[0] = CrcStep(keys_[0], plain);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813 + 1;
    keys_[2] = CrcStep(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
  }
  uint32_t keys_[3] = {305419896, 591751049, 878082192};
};

std::string Damaged(const EntryCheck& entry, const std::string& why) {
  return entry.name + ": " + why + " (damaged archive)";
}

}  // namespace

EntryDecoder::EntryDecoder() : stream_(new z_stream{}), in_(READ_PIECE, '\0'), out_(READ_PIECE, '\0') {
  if (inflateInit2(Stream(stream_), -15) != Z_OK) {
    delete Stream(stream_);
    // A null stream_ records the failed start: Check reports it and the destructor has nothing to
    // free.
    stream_ = nullptr;
  }
}

EntryDecoder::~EntryDecoder() {
  if (!stream_) return;
  inflateEnd(Stream(stream_));
  delete Stream(stream_);
}

std::string EntryDecoder::Check(ReadOnlyFile& archive, const EntryCheck& entry) {
  if (!stream_) return "the decompressor cannot start";
  uint64_t at = entry.dataAt;
  uint64_t left = entry.compressedSize;
  // at and left move only after a full read; a short one counts as a failure. count must not
  // exceed the READ_PIECE bytes of in_.
  auto read = [&](size_t count) -> int64_t {
    int64_t got = archive.ReadAt(in_.data(), count, at);
    if (got == static_cast<int64_t>(count)) {
      at += count;
      left -= count;
    }
    return got == static_cast<int64_t>(count) ? got : -1;
  };
  std::optional<CipherKeys> keys;
  if (entry.encrypted) {
    if (left < ENCRYPTION_HEADER || read(ENCRYPTION_HEADER) < 0) return Damaged(entry, "the archive ends early");
    // An encrypted entry must come with a password that is not null.
    keys.emplace(*entry.password);
    keys->Decrypt(in_.data(), ENCRYPTION_HEADER);
    // A single byte lets about one wrong password in 256 through; only the later checks can tell
    // those.
    if (static_cast<uint8_t>(in_[ENCRYPTION_HEADER - 1]) != entry.checkByte)
      return entry.name + ": the password given does not open it";
  }

  uint32_t crc = 0;
  uint64_t produced = 0;
  z_stream* z = Stream(stream_);
  bool stored = entry.method == METHOD_STORED;
  // The entry before may have stopped in mid-stream, so the state is reset for each one.
  if (!stored && inflateReset(z) != Z_OK) return "the decompressor cannot start";
  bool ended = false;
  while (left > 0 && !ended) {
    // 600,000 bytes are read as 262,144, 262,144 and 75,712.
    size_t count = static_cast<size_t>(std::min<uint64_t>(READ_PIECE, left));
    if (read(count) < 0) return Damaged(entry, "the archive ends early");
    if (keys) keys->Decrypt(in_.data(), count);
    if (stored) {
      crc = PieceCrc(crc, in_.data(), count);
      produced += count;
      continue;
    }
    z->next_in = reinterpret_cast<Bytef*>(in_.data());
    z->avail_in = static_cast<uInt>(count);
    do {
      z->next_out = reinterpret_cast<Bytef*>(out_.data());
      z->avail_out = static_cast<uInt>(out_.size());
      int result = inflate(z, Z_NO_FLUSH);
      size_t made = out_.size() - z->avail_out;
      crc = PieceCrc(crc, out_.data(), made);
      produced += made;
      if (produced > entry.uncompressedSize) break;
      if (result == Z_STREAM_END) {
        ended = true;
        break;
      }
      // Z_BUF_ERROR only says that no progress was possible, as when the call before filled out_
      // exactly and this one finds nothing more to deliver.
      if (result != Z_OK && result != Z_BUF_ERROR) return Damaged(entry, "its compressed data are damaged");
    } while (z->avail_in > 0 || z->avail_out == 0);
    // The break above left only the inner loop; this one ends the reading.
    if (produced > entry.uncompressedSize) break;
  }
  // The size is judged first, since an entry cut off for its excess has neither reached its end
  // nor a complete CRC.
  if (produced != entry.uncompressedSize)
    return Damaged(entry, produced > entry.uncompressedSize
                              ? "it holds more than the " + std::to_string(entry.uncompressedSize) +
                                    " bytes its headers give"
                              : "it holds " + std::to_string(produced) + " bytes, not the " +
                                    std::to_string(entry.uncompressedSize) + " its headers give");
  // Reached when the size fits but no end of stream was seen, as with a deflated entry of 0
  // compressed bytes.
  if (!stored && !ended) return Damaged(entry, "its compressed data end early");
  if (crc != entry.crc) return Damaged(entry, "CRC error");
  return "";
}
