// Handmade streams for the cases zlib never writes: malformed headers and codes, the
// window's edges, distances reaching before the stream, damaged streams that run past
// their input, and destinations too small for the output.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "inflate/byte_source.h"
#include "inflate/inflate.h"
#include "inflate/inflate_harness.h"
#include "spine/sfx_state.h"
#include "support/bit_writer.h"

namespace {

std::string Fixed(void (*body)(BitWriter&)) {
  BitWriter out;
  out.Bits(1, 1);
  out.Bits(1, 2);
  body(out);
  return out.Take();
}

std::string Bytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

// The lengths of a dynamic block whose literal code is complete with symbols 'a', 'b',
// 256 (end of block) and 257 (a match of length 3).
std::vector<int> SmallLiteralLengths(size_t count = 258) {
  std::vector<int> lengths(count, 0);
  lengths['a'] = 2;
  lengths['b'] = 2;
  lengths[256] = 2;
  lengths[257] = 2;
  return lengths;
}

struct StreamCase {
  const char* name;
  std::string stream;
  int result;
  std::string output;  // what goes out: after bad data, only the windows that filled
};

class Streams : public ::testing::Test {
 protected:
  DecoderBuffers buffers;
  void Expect(const StreamCase& c) {
    SCOPED_TRACE(c.name);
    InflateRun memory = InflateMemory(c.stream, 1 << 20);
    EXPECT_EQ(memory.result, c.result);
    EXPECT_TRUE(memory.output == c.output) << memory.output.size() << " bytes out";
    InflateRun file = InflateFile(c.stream);
    EXPECT_EQ(file.result, c.result);
    EXPECT_TRUE(file.output == c.output) << file.output.size() << " bytes out";
  }
};

TEST_F(Streams, BlockHeadersAndStoredBlocks) {
  BitWriter w;
  std::vector<StreamCase> cases;

  w.Stored(true, "");
  cases.push_back({"empty stored block", w.Take(), 0, ""});

  w.Stored(false, "abc");
  w.Stored(true, "de");
  cases.push_back({"two stored blocks", w.Take(), 0, "abcde"});

  w.Bits(1, 1), w.Bits(0, 2), w.Align(), w.Bits(5, 16), w.Bits(5, 16), w.Bits(0, 40);
  cases.push_back({"NLEN not the complement", w.Take(), 1, ""});

  w.Bits(1, 1), w.Bits(3, 2), w.Bits(0, 13);
  cases.push_back({"block type 3", w.Take(), 2, ""});

  w.Bits(1, 1), w.Bits(0, 2), w.Align(), w.Bits(100, 16), w.Bits(~100u & 0xFFFF, 16);
  std::string shortStored = w.Take() + std::string(10, 'x');
  cases.push_back({"stored block longer than its input", shortStored, 1, ""});

  // A fixed block followed by a stored one: the stored block starts at a byte boundary
  // although the fixed block's bits end inside a byte.
  w.Bits(0, 1), w.Bits(1, 2), w.FixedLiteral('z'), w.FixedSymbol(256);
  w.Stored(true, "after");
  cases.push_back({"stored after fixed", w.Take(), 0, "zafter"});

  for (const StreamCase& c : cases) Expect(c);
}

TEST_F(Streams, FixedBlockCodes) {
  std::vector<StreamCase> cases = {
      {"literal length 258 at distance 1",
       Fixed([](BitWriter& w) { w.FixedLiteral('a'), w.FixedMatch(258, 1), w.FixedSymbol(256); }),
       0, std::string(259, 'a')},
      {"overlapping match repeats a pattern",
       Fixed([](BitWriter& w) {
         w.FixedLiteral('x'), w.FixedLiteral('y'), w.FixedLiteral('z');
         w.FixedMatch(10, 3), w.FixedSymbol(256);
       }),
       0, "xyzxyzxyzxyzx"},
      {"symbol 286", Fixed([](BitWriter& w) { w.FixedSymbol(286), w.FixedSymbol(256); }), 1, ""},
      {"symbol 287", Fixed([](BitWriter& w) { w.FixedSymbol(287), w.FixedSymbol(256); }), 1, ""},
      {"distance code 30",
       Fixed([](BitWriter& w) { w.FixedLiteral('a'), w.FixedSymbol(257), w.FixedDistanceSymbol(30); }),
       1, ""},
      {"distance code 31",
       Fixed([](BitWriter& w) { w.FixedLiteral('a'), w.FixedSymbol(257), w.FixedDistanceSymbol(31); }),
       1, ""},
  };
  for (const StreamCase& c : cases) Expect(c);
}

TEST_F(Streams, DynamicBlockHeaders) {
  std::vector<StreamCase> cases;
  BitWriter w;

  DynamicHeader(w, true, SmallLiteralLengths(), {1});
  w.Code(0, 2), w.Code(1, 2), w.Code(2, 2);  // 'a', 'b', end (codes in symbol order)
  cases.push_back({"small dynamic block", w.Take(), 0, "ab"});

  // The lone distance code of one bit that RFC 1951 allows; the match copies "ab".
  DynamicHeader(w, true, SmallLiteralLengths(), {0, 1});
  w.Code(0, 2), w.Code(1, 2), w.Code(3, 2), w.Code(0, 1), w.Code(2, 2);
  cases.push_back({"lone distance code", w.Take(), 0, "ababa"});

  // An empty distance code is fine until a match needs a distance.
  DynamicHeader(w, true, SmallLiteralLengths(), {0});
  w.Code(0, 2), w.Code(2, 2);
  cases.push_back({"no distance codes, no matches", w.Take(), 0, "a"});
  DynamicHeader(w, true, SmallLiteralLengths(), {0});
  w.Code(0, 2), w.Code(3, 2), w.Bits(0, 16);
  cases.push_back({"match without distance codes", w.Take(), 1, ""});

  DynamicHeader(w, true, std::vector<int>(257, 0), {1});
  w.Bits(0, 16);
  cases.push_back({"literal code without codes", w.Take(), 1, ""});

  DynamicHeader(w, true, SmallLiteralLengths(287), {1});
  cases.push_back({"HLIT 30", w.Take() + std::string(8, '\0'), 1, ""});

  std::vector<int> incomplete = SmallLiteralLengths();
  incomplete['b'] = 3;
  DynamicHeader(w, true, incomplete, {1});
  w.Bits(0, 16);
  cases.push_back({"incomplete literal code", w.Take(), 1, ""});

  std::vector<int> oversubscribed = SmallLiteralLengths();
  oversubscribed['c'] = 2;
  DynamicHeader(w, true, oversubscribed, {1});
  w.Bits(0, 16);
  cases.push_back({"over-subscribed literal code", w.Take(), 2, ""});

  DynamicHeader(w, true, SmallLiteralLengths(), {1, 1, 1});
  w.Bits(0, 16);
  cases.push_back({"over-subscribed distance code", w.Take(), 2, ""});

  // Unlike the fixed distance code, an incomplete one of a dynamic block is bad data,
  // even in a block that never looks a distance up.
  DynamicHeader(w, true, SmallLiteralLengths(), {2, 2});
  w.Code(0, 2), w.Code(2, 2);
  cases.push_back({"incomplete distance code", w.Take(), 1, ""});

  // A code-length code of 0, 2 and 18 (two bits each) leaves one code unused: bad data.
  // With 3 as well it is complete, and the same lengths give 'a', 'b', 256 and 257 two
  // bits each, so the same block decodes.
  for (bool complete : {false, true}) {
    w.Bits(1, 1), w.Bits(2, 2), w.Bits(1, 5), w.Bits(0, 5), w.Bits(19 - 4, 4);
    // In the order 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15.
    for (int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15})
      w.Bits(symbol == 0 || symbol == 2 || symbol == 18 || (complete && symbol == 3) ? 2 : 0, 3);
    const uint32_t zero = 0, two = 1, repeatZeros = complete ? 3 : 2;
    w.Code(repeatZeros, 2), w.Bits(97 - 11, 7);       // symbols 0 to 96
    w.Code(two, 2), w.Code(two, 2);                  // 'a', 'b'
    w.Code(repeatZeros, 2), w.Bits(138 - 11, 7);      // 99 to 236
    w.Code(repeatZeros, 2), w.Bits(19 - 11, 7);       // 237 to 255
    w.Code(two, 2), w.Code(two, 2), w.Code(zero, 2);  // 256, 257; no distance code
    w.Code(0, 2), w.Code(1, 2), w.Code(2, 2);         // 'a', 'b', end of block
    if (complete)
      cases.push_back({"complete code-length code", w.Take(), 0, "ab"});
    else
      cases.push_back({"incomplete code-length code", w.Take(), 1, ""});
  }

  // Code-length code: only 0 and 18 (one bit each); 18 with 127 writes 138 zeros.
  w.Bits(1, 1), w.Bits(2, 2), w.Bits(0, 5), w.Bits(0, 5), w.Bits(0, 4);
  w.Bits(0, 3), w.Bits(0, 3), w.Bits(1, 3), w.Bits(1, 3);  // 16, 17: none; 18, 0: 1 bit
  w.Code(1, 1), w.Bits(127, 7), w.Code(1, 1), w.Bits(127, 7);  // 276 > 258 lengths
  cases.push_back({"repeat past the last length", w.Take() + std::string(8, '\0'), 1, ""});

  // Code-length code with only code 0 of one bit: the other bit is unused, and reading it
  // is bad data, not a crash.
  w.Bits(1, 1), w.Bits(2, 2), w.Bits(0, 5), w.Bits(0, 5), w.Bits(0, 4);
  w.Bits(0, 3), w.Bits(0, 3), w.Bits(0, 3), w.Bits(1, 3);
  w.Code(1, 1);
  cases.push_back({"unused code-length code", w.Take() + std::string(8, '\0'), 1, ""});

  for (const StreamCase& c : cases) Expect(c);
}

// The window: a match that meets its end is passed on in two parts, the full window
// first; a distance of 32768 is the byte at the very position written.
TEST_F(Streams, WindowEdges) {
  std::string first = Bytes(32760, 1);
  BitWriter w;
  w.Stored(false, first);
  w.Bits(1, 1), w.Bits(1, 2), w.FixedMatch(20, 100), w.FixedSymbol(256);
  std::string expected = first;
  for (int i = 0; i < 20; ++i) expected += expected[expected.size() - 100];
  InflateRun run = InflateFile(w.Take());
  ASSERT_EQ(run.result, 0);
  EXPECT_TRUE(run.output == expected);
  EXPECT_EQ(run.flushes, 16);  // the full window, then 12 bytes left in the buffer

  std::string data = Bytes(40000, 2);
  w.Stored(false, data);
  w.Bits(1, 1), w.Bits(1, 2), w.FixedMatch(258, 32768), w.FixedMatch(3, 32768);
  w.FixedSymbol(256);
  expected = data;
  for (int i = 0; i < 261; ++i) expected += expected[expected.size() - 32768];
  Expect({"distance 32768", w.Take(), 0, expected});
}

// Matches at every short distance and at lengths around the copy's chunk sizes come out
// as a byte-by-byte copy makes them: overlapping ones repeat their pattern, and none
// writes past its end (the next match reads the bytes there, 32768 back). Near distance
// 32768 the source lies just ahead of the destination. The matches start once early in
// the window and once just before its end, where they are split at the end.
TEST_F(Streams, MatchCopies) {
  const int lengths[] = {3, 4, 7, 8, 9, 15, 16, 17, 23, 31, 32, 33, 47, 100, 257, 258};
  std::vector<int> distances;
  for (int d = 1; d <= 40; ++d) distances.push_back(d);
  for (int d : {63, 64, 65, 1000, 32752, 32753, 32760, 32767, 32768}) distances.push_back(d);
  struct Case {
    size_t start;  // bytes before the matches
    int distance;
  };
  std::vector<Case> cases;
  for (size_t start : {32768u + 300u, 65536u - 200u})
    for (int distance : distances) cases.push_back({start, distance});
  for (const Case& c : cases) {
    std::string expected = Bytes(c.start, static_cast<unsigned>(c.distance));
    BitWriter w;
    w.Stored(false, expected);
    w.Bits(1, 1), w.Bits(1, 2);
    for (int length : lengths) {
      w.FixedMatch(length, c.distance);
      for (int i = 0; i < length; ++i) expected += expected[expected.size() - c.distance];
      w.FixedMatch(3, 32768);  // reads the window just past the match
      for (int i = 0; i < 3; ++i) expected += expected[expected.size() - 32768];
    }
    w.FixedSymbol(256);
    std::string name =
        "distance " + std::to_string(c.distance) + " after " + std::to_string(c.start);
    Expect({name.c_str(), w.Take(), 0, expected});
  }
}

// 34 full buffers and 368 bytes: the decoder flushes 34 times and leaves the rest in the
// buffer for the extraction pass.
TEST_F(Streams, OutputPieces) {
  std::string data = Bytes(34 * 2048 + 368, 3);
  BitWriter w;
  w.Stored(false, data.substr(0, 65535));
  w.Stored(true, data.substr(65535));
  InflateRun run = InflateFile(w.Take());
  ASSERT_EQ(run.result, 0);
  EXPECT_EQ(run.flushes, 34);
  EXPECT_EQ(sfx.outputCount, 368);
  EXPECT_TRUE(run.output == data);
}

// A distance before the first byte of the stream is not an error: it copies what the
// window holds there, zeros in a fresh window, or the bytes an earlier stream left.
TEST_F(Streams, DistanceBeforeTheStream) {
  std::string stream = Fixed([](BitWriter& w) {
    w.FixedLiteral('q'), w.FixedMatch(4, 5), w.FixedSymbol(256);
  });
  InflateRun fresh = InflateMemory(stream, 100);
  ASSERT_EQ(fresh.result, 0);
  EXPECT_EQ(fresh.output, std::string("q") + std::string(4, '\0'));

  // An earlier stream one window and two bytes long leaves its bytes 32764 to 32767 at
  // the window's end, where the distance of 5 from position 1 lands.
  std::string earlier = Bytes(32770, 5);
  BitWriter w;
  w.Stored(true, earlier);
  ASSERT_EQ(InflateMemory(w.Take(), earlier.size()).result, 0);
  InflateRun after = InflateMemory(stream, 100);
  ASSERT_EQ(after.result, 0);
  EXPECT_EQ(after.output, std::string(1, 'q').append(earlier, 32764, 4));
}

// A damaged stream that never ends its block stops at the end of its input, as soon as a
// code would take bits of the look-ahead; a valid stream whose last code ends in its last
// byte needs that look-ahead to look the code up, and decodes.
TEST_F(Streams, RunningPastTheInput) {
  std::string endless = Fixed([](BitWriter& w) {
    for (int i = 0; i < 50; ++i) w.FixedLiteral('a' + i % 3);
  });
  Expect({"literals without an end", endless, 1, ""});
  Expect({"truncated header", std::string("\x05", 1), 1, ""});
  // A literal code of 9 bits and a one-bit end code: the end code in the last byte leaves
  // fewer bits than the 9 looked up, so the look-ahead reaches past the input.
  std::vector<int> lengths(258, 0);
  int chain[] = {256, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
  for (int i = 0; i < 10; ++i) lengths[chain[i]] = i < 9 ? i + 1 : 9;
  BitWriter w;
  DynamicHeader(w, true, lengths, {1});
  w.Code(0b10, 2), w.Code(0, 1);  // 'a', end
  std::string tight = w.Take();
  Expect({"end code in the last byte", tight, 0, "a"});
  EXPECT_GT(inflateState.fetchesPastEnd, 0) << "the look-ahead did not reach past the input";
}

// The bit reader may fetch look-ahead past the input, but a stream that consumes any of
// those made-up bits has been cut short: bad data in both modes, wherever the cut falls,
// also where the made-up bits would complete an end-of-block code, and nothing of the
// window that had not filled goes out.
TEST_F(Streams, CutStreams) {
  std::vector<StreamCase> whole;
  BitWriter w;
  w.Bits(1, 1), w.Bits(1, 2), w.FixedLiteral('a'), w.FixedSymbol(256);
  whole.push_back({"fixed literal", w.Take(), 0, "a"});
  w.Bits(1, 1), w.Bits(1, 2), w.FixedLiteral(0), w.FixedLiteral(0xFF), w.FixedMatch(9, 2);
  w.FixedSymbol(256);
  std::string pairs;
  for (int i = 0; i < 11; ++i) pairs += i % 2 ? '\xFF' : '\0';
  whole.push_back({"fixed match", w.Take(), 0, pairs});
  w.Stored(true, "abc");
  whole.push_back({"stored", w.Take(), 0, "abc"});
  w.Bits(0, 1), w.Bits(1, 2), w.FixedLiteral('z'), w.FixedSymbol(256), w.Stored(true, "");
  whole.push_back({"fixed then empty stored", w.Take(), 0, "z"});
  DynamicHeader(w, true, SmallLiteralLengths(), {0, 1});
  w.Code(0, 2), w.Code(1, 2), w.Code(3, 2), w.Code(0, 1), w.Code(2, 2);
  whole.push_back({"dynamic", w.Take(), 0, "ababa"});
  // Its last byte holds the last bit of 'a' and the end code: looking the end code up
  // with nine bits reaches past the input.
  std::vector<int> lengths(258, 0);
  int chain[] = {256, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
  for (int i = 0; i < 10; ++i) lengths[chain[i]] = i < 9 ? i + 1 : 9;
  DynamicHeader(w, true, lengths, {1});
  w.Code(0b111111110, 9), w.Code(0b10, 2), w.Code(0, 1);  // 'h', 'a', end
  whole.push_back({"dynamic, nine-bit lookup at the end", w.Take(), 0, "ha"});

  for (const StreamCase& c : whole) {
    Expect(c);
    for (size_t cut = 0; cut < c.stream.size(); ++cut) {
      std::string name = std::string(c.name) + " cut to " + std::to_string(cut) + " bytes";
      Expect({name.c_str(), c.stream.substr(0, cut), 1, ""});
    }
  }

  // Found cut short by review: the made-up bits once ended this block in file mode only,
  // and completed this stored block's NLEN.
  std::string literals(2101, '\x74');
  literals.front() = '\x73', literals.back() = '\x04';
  Expect({"fixed literals without their end code", literals, 1, ""});
  Expect({"stored block missing a byte of NLEN", std::string("\x01\x00\x00\xff", 4), 1, ""});

  // Bad data stops the output at the last window that filled.
  std::string first = Bytes(32768, 6);
  w.Stored(false, first);
  w.Bits(1, 1), w.Bits(1, 2), w.FixedLiteral('x'), w.FixedMatch(100, 1);
  std::string unended = w.Take();
  Expect({"a window, then a block without its end", unended, 1, first});
}

// Memory mode never writes past the destination it was given: output beyond it is
// refused with result 1, what fits is kept.
TEST_F(Streams, BoundedDestination) {
  std::string data = Bytes(5000, 4);
  BitWriter w;
  w.Stored(true, data);
  std::string stored = w.Take();
  std::string matches = Fixed([](BitWriter& w) {
    w.FixedLiteral('m');
    for (int i = 0; i < 200; ++i) w.FixedMatch(258, 1);
    w.FixedSymbol(256);
  });
  struct Case {
    const char* name;
    const std::string& stream;
    size_t produces, room;
  } cases[] = {
      {"stored, exact room", stored, 5000, 5000},
      {"stored, one byte short", stored, 5000, 4999},
      {"stored, no room", stored, 5000, 0},
      {"matches, exact room", matches, 1 + 200 * 258, 1 + 200 * 258},
      {"matches, one byte short", matches, 1 + 200 * 258, 200 * 258},
      {"matches, one window", matches, 1 + 200 * 258, 32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InflateRun run = InflateMemory(c.stream, c.room);  // ASan: the destination is exact
    EXPECT_EQ(run.result, c.room < c.produces ? 1 : 0);
    EXPECT_EQ(run.output.size(), std::min(c.room, c.produces));
  }
}

// A bounded memory-mode stream never reaches for the archive, even with entry bytes
// outstanding: the decoder sees the end of its block.
TEST_F(Streams, MemoryModeLeavesTheEntryAlone) {
  std::string endless = Fixed([](BitWriter& w) { w.FixedLiteral('a'), w.FixedLiteral('b'); });
  sfx.compressedLeft = 1234;
  sfx.archiveFile = -1;  // a read would fail and unwind
  EXPECT_EQ(InflateMemory(endless, 100).result, 1);
  EXPECT_EQ(sfx.compressedLeft, 1234u);
  sfx.compressedLeft = 0;
  sfx.archiveFile = 0;
}

}  // namespace
