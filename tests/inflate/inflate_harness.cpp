// The inflate tests' shared harness, including what the extraction pass supplies to the
// decoder in the program (inflate_seam.h): the entry's data read from the archive file,
// and the output side (FlushOutput).
#include "inflate/inflate_harness.h"

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

#include "crypt/crc32.h"
#include "fileio/file_io.h"
#include "inflate/inflate.h"
#include "inflate/inflate_seam.h"
#include "spine/sfx_state.h"
#include "support/temp_dir.h"

namespace {

// Runs the decoder over a stream in memory or in a file, gathers what it puts out, and makes
// repeatable sample data. Each run function points this at its own InflateRun just before the
// decoder starts and clears it right after, which is how FlushOutput, called without arguments,
// finds where to put the bytes. Input, output and CRC state all sit in the shared sfx, so runs
// must not overlap, and InflateFile needs a live DecoderBuffers for its output buffer.
InflateRun* collecting = nullptr;  // the run in progress

}  // namespace

int16_t ReadEntryData(void* data, uint16_t count) {
  return FileRead(sfx.archiveFile, data, count);
}

void FlushOutput() {
  if (sfx.memoryOutput && collecting) {
    // Memory mode copies whole windows at once; every call must still stand for one full
    // buffer.
    if (sfx.outputCount == 2048) ++collecting->flushes;
  } else if (collecting) {
    collecting->output.append(reinterpret_cast<char*>(sfx.outputBuffer), sfx.outputCount);
    UpdateCrc(sfx.outputBuffer, sfx.outputCount);
    ++collecting->flushes;
    // Only file mode rewinds here. In memory mode the pointer must keep its place, as
    // InflateMemory takes the output's length from it.
    sfx.outputNext = sfx.outputBuffer;
  }
  sfx.outputCount = 0;
}

DecoderBuffers::DecoderBuffers() {
  MakeCrcTable();
  sfx.decodeWindow = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, DECODE_WINDOW_SIZE));
  sfx.inputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
  sfx.outputBuffer = static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_SIZE));
  // Both counts start at zero so that no input left by an earlier test is taken for this one's.
  sfx.inputLeft = 0;
  sfx.compressedLeft = 0;
  sfx.memoryOutput = 0;
  EntryEncrypted() = 0;
}

DecoderBuffers::~DecoderBuffers() {
  LocalFree(sfx.decodeWindow);
  LocalFree(sfx.inputBuffer);
  LocalFree(sfx.outputBuffer);
  sfx.decodeWindow = sfx.inputBuffer = sfx.outputBuffer = nullptr;
}

InflateRun InflateMemory(const std::string& stream, size_t destSize) {
  // The length is passed on as 16 bits: 65536 would arrive as 0.
  if (stream.size() > 65535) throw std::invalid_argument("memory mode takes up to 65535 bytes");
  InflateRun run;
  // Exactly destSize bytes, so that the address sanitizer sees any write beyond them.
  std::unique_ptr<uint8_t[]> dest(new uint8_t[destSize]);
  uint8_t* start = dest.get();
  collecting = &run;
  run.result = InflateToMemory(reinterpret_cast<const uint8_t*>(stream.data()),
                               static_cast<uint16_t>(stream.size()), start,
                               static_cast<uint32_t>(destSize));
  collecting = nullptr;
  // The length is how far outputNext has moved from the start, so output of a failed run is kept
  // too.
  run.output.assign(reinterpret_cast<char*>(start), static_cast<size_t>(sfx.outputNext - start));
  return run;
}

InflateRun InflateFile(const std::string& stream, const char* password) {
  TempDir dir;
  std::string path = dir.file("entry.bin");
  WriteFile(path, stream);
  InflateRun run;
  sfx.archiveFile = FileOpen(path.c_str(), OPEN_READ);
  if (sfx.archiveFile == -1) throw std::runtime_error("cannot open " + path);
  sfx.compressedLeft = static_cast<uint32_t>(stream.size());
  // With nothing buffered, the first byte asked for makes the source read from the file.
  sfx.inputLeft = 0;
  sfx.outputCount = 0;
  sfx.outputNext = sfx.outputBuffer;
  // The CRC starts with all bits set and is complemented at the end, as CRC-32 requires.
  sfx.runningCrc = 0xFFFFFFFF;
  sfx.password = const_cast<char*>(password);
  EntryEncrypted() = password ? 1 : 0;
  collecting = &run;
  run.result = Inflate();
  collecting = nullptr;
  // The last, partly filled buffer is never flushed by the decoder: of 150000 bytes, 73 flushes
  // pass on 149504 and the other 496 are taken here. They must enter the CRC before it is
  // complemented.
  run.output.append(reinterpret_cast<char*>(sfx.outputBuffer), sfx.outputCount);
  UpdateCrc(sfx.outputBuffer, sfx.outputCount);
  run.crc = ~sfx.runningCrc;
  FileClose(sfx.archiveFile);
  sfx.archiveFile = 0;
  EntryEncrypted() = 0;
  sfx.password = nullptr;
  return run;
}

const char* SampleName(Sample kind) {
  switch (kind) {
    case Sample::Text: return "text";
    case Sample::Binary: return "binary";
    case Sample::Random: return "random";
    case Sample::Repetitive: return "repetitive";
    case Sample::Sources: return "sources";
  }
  return "?";
}

std::string MakeSample(Sample kind, size_t size) {
  // The seed depends on the kind alone, so a shorter generated sample is the beginning of a longer
  // one.
  std::mt19937 random(static_cast<unsigned>(kind) * 7919 + 1);
  std::string out;
  out.reserve(size + 64);
  switch (kind) {
    case Sample::Text: {
      // Words of a small vocabulary with a skewed choice, in lines: like prose.
      static const char* words[] = {"the",  "decoder", "window", "of",    "a",     "stream",
                                    "bits", "table",   "length", "and",   "code",  "to",
                                    "is",   "block",   "output", "input", "every", "Huffman"};
      // Index 0 comes up about 18% of the time and later ones ever less; the remainder by 18 folds
      // the unbounded tail back into the list.
      std::geometric_distribution<int> pick(0.18);
      while (out.size() < size) {
        out += words[pick(random) % 18];
        out += (random() % 12 == 0) ? ".\n" : " ";
      }
      break;
    }
    case Sample::Binary: {
      // A table of records: counters, small deltas, flags and the odd random word.
      uint32_t counter = 1000;
      while (out.size() < size) {
        counter += random() % 5;
        uint32_t fields[4] = {counter, counter * 3 + 7, static_cast<uint32_t>(random() % 4),
                              (random() % 8 == 0) ? static_cast<uint32_t>(random()) : 0u};
        out.append(reinterpret_cast<const char*>(fields), sizeof fields);
      }
      break;
    }
    case Sample::Random:
      while (out.size() < size) out += static_cast<char>(random());
      break;
    case Sample::Repetitive:
      // Long runs of one byte and repeats of short patterns, at every distance.
      while (out.size() < size) {
        size_t run = 1 + random() % 3000;
        if (random() % 2) {
          out.append(run, static_cast<char>(random() % 4));
        } else {
          // The run counts down, so the pattern is laid out backwards: "abc" with a run of 5 gives
          // "bacba".
          std::string pattern(1 + random() % 9, '\0');
          for (char& c : pattern) c = static_cast<char>('a' + random() % 26);
          while (run--) out += pattern[run % pattern.size()];
        }
      }
      break;
    case Sample::Sources: {
      // The project's own source code, repeated as needed.
      std::string all;
      for (auto& entry : std::filesystem::recursive_directory_iterator(SFX_SOURCE_DIR "/src"))
        if (entry.is_regular_file()) all += ReadFile(entry.path().string());
      while (out.size() < size) out += all;
      break;
    }
  }
  // The loops overshoot by up to one piece: 45000 bytes of 16-byte records come out as 45008 and
  // are cut here.
  out.resize(size);
  return out;
}
