// The terminal's byte sequences for keys and clicks, decoded into input events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tty/key_decoder.h"
#include "platform/user.h"

namespace {

// Tables pair terminal bytes with the events expected from DecodeTerminalInput, and the tests
// check both the events and the number of bytes consumed. The second argument says whether the
// input has ended: with false an unfinished sequence stays unconsumed, with true it is resolved or
// dropped. The caller keeps the unconsumed bytes and passes them again with what arrives next,
// which the one-byte-at-a-time test does.
TtyEvent K(int vk, char ch, bool alt = false, bool shift = false) {
  TtyEvent event;
  // Zero stands for no virtual key, as with '/', and a zero character for a key that types
  // nothing, such as an arrow.
  event.virtualKey = vk;
  event.character = ch;
  event.alt = alt;
  event.shift = shift;
  return event;
}

// Cells count from 0 while the terminal's reports count from 1: the SGR report "12;5" is expected
// as column 11, row 4.
TtyEvent Click(int column, int row, bool shift = false,
               TtyEvent::Type type = TtyEvent::Type::Click) {
  TtyEvent event;
  event.type = type;
  event.column = column;
  event.row = row;
  event.shift = shift;
  return event;
}

struct DecodeCase {
  const char* name;
  // A std::string, so that the classic mouse rows can be put together from computed bytes: char(33
  // + 9) stands for column 9.
  std::string bytes;
  // Empty for input that is consumed without producing an event, such as the wheel.
  std::vector<TtyEvent> events;
};

// Input that is complete: everything is consumed even without atEnd.
const DecodeCase kComplete[] = {
    {"lower letter", "a", {K('A', 'a')}},
    {"upper letter is shifted", "Q", {K('Q', 'Q', false, true)}},
    {"digit", "7", {K('7', '7')}},
    {"punctuation has no virtual key", "/", {K(0, '/')}},
    {"utf8 bytes pass as characters", "\xC3\xA9", {K(0, '\xC3'), K(0, '\xA9')}},
    {"enter as CR", "\r", {K(VK_RETURN, '\r')}},
    {"enter as LF", "\n", {K(VK_RETURN, '\r')}},
    {"tab", "\t", {K(VK_TAB, '\t')}},
    {"space", " ", {K(VK_SPACE, ' ')}},
    {"backspace as DEL", "\x7f", {K(VK_BACK, 0x08)}},
    {"backspace as BS", "\x08", {K(VK_BACK, 0x08)}},
    {"other control bytes are ignored", "\x01\x13x", {K('X', 'x')}},
    {"shift tab", "\x1b[Z", {K(VK_TAB, '\t', false, true)}},
    {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {K(VK_UP, 0), K(VK_DOWN, 0), K(VK_RIGHT, 0), K(VK_LEFT, 0)}},
    {"arrows SS3", "\x1bOA\x1bOD", {K(VK_UP, 0), K(VK_LEFT, 0)}},
    {"shift right", "\x1b[1;2C", {K(VK_RIGHT, 0, false, true)}},
    {"alt left", "\x1b[1;3D", {K(VK_LEFT, 0, true, false)}},
    {"home and end, letter forms", "\x1b[H\x1b[F\x1bOH\x1bOF", {K(VK_HOME, 0), K(VK_END, 0), K(VK_HOME, 0), K(VK_END, 0)}},
    {"home and end, tilde forms", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {K(VK_HOME, 0), K(VK_END, 0), K(VK_HOME, 0), K(VK_END, 0)}},
    {"delete", "\x1b[3~", {K(VK_DELETE, 0)}},
    {"keys the dialogs do not use", "\x1b[2~\x1b[5~\x1b[15~\x1bOP", {}},
    {"keypad enter", "\x1bOM", {K(VK_RETURN, '\r')}},
    {"alt letter", "\x1bu", {K('U', 'u', true)}},
    {"alt upper letter", "\x1bH", {K('H', 'H', true, true)}},
    {"escape then escape sequence", "\x1b\x1b[A", {K(VK_ESCAPE, 0x1b), K(VK_UP, 0)}},
    {"sgr mouse press", "\x1b[<0;12;5M", {Click(11, 4)}},
    {"sgr mouse press with shift", "\x1b[<4;1;1M", {Click(0, 0, true)}},
    {"sgr mouse release", "\x1b[<0;12;5m", {Click(11, 4, false, TtyEvent::Type::Release)}},
    {"sgr move with the left button held", "\x1b[<32;3;4M", {Click(2, 3, false, TtyEvent::Type::Drag)}},
    {"sgr right button, its release, a move without a button and the wheel are nothing",
     "\x1b[<2;3;3M\x1b[<2;3;3m\x1b[<35;3;3M\x1b[<64;3;3M", {}},
    {"classic mouse press", std::string("\x1b[M") + char(32) + char(33 + 9) + char(33 + 2), {Click(9, 2)}},
    {"classic mouse release", std::string("\x1b[M") + char(32 + 3) + char(33 + 1) + char(33), {Click(1, 0, false, TtyEvent::Type::Release)}},
    {"text around a sequence", "a\x1b[Bb", {K('A', 'a'), K(VK_DOWN, 0), K('B', 'b')}},
};

TEST(KeyDecoder, CompleteSequencesDecodeToTheirEvents) {
  for (const DecodeCase& c : kComplete) {
    std::vector<TtyEvent> events;
    size_t used = DecodeTerminalInput(c.bytes, false, &events);
    // Matching events are not enough: bytes left unconsumed would be decoded again in front of the
    // next input.
    EXPECT_EQ(used, c.bytes.size()) << c.name;
    EXPECT_EQ(events, c.events) << c.name;
  }
}

// A sequence cut short by the read: nothing of it is taken until the rest comes, or until
// the caller says nothing more is coming.
struct PartialCase {
  const char* name;
  std::string bytes;
  // For "ab" and an escape this is 2: the letters are taken, but the escape may still begin a
  // sequence.
  size_t usedBeforeEnd;            // consumed while more may come
  std::vector<TtyEvent> eventsAtEnd;  // everything, once nothing more comes
};

// The end of input settles what the bytes meant: a lone escape becomes the key, "ESC [" becomes
// alt with '[', and a sequence already holding parameters yields nothing.
const PartialCase kPartial[] = {
    {"lone escape is the escape key", "\x1b", 0, {K(VK_ESCAPE, 0x1b)}},
    {"text then lone escape", "ab\x1b", 2, {K('A', 'a'), K('B', 'b'), K(VK_ESCAPE, 0x1b)}},
    {"CSI without final byte is dropped", "\x1b[1;", 0, {}},
    {"ESC [ alone was alt with '['", "\x1b[", 0, {K(0, '[', true)}},
    {"sgr mouse cut short", "\x1b[<0;12", 0, {}},
    {"classic mouse cut short", "\x1b[M ", 0, {}},
};

TEST(KeyDecoder, UnfinishedSequencesWaitForTheRestOrEnd) {
  for (const PartialCase& c : kPartial) {
    std::vector<TtyEvent> events;
    size_t used = DecodeTerminalInput(c.bytes, false, &events);
    EXPECT_EQ(used, c.usedBeforeEnd) << c.name;
    // The second call gets all the bytes again and a fresh vector, so eventsAtEnd lists the whole
    // input's events, not just those held back by the first call.
    std::vector<TtyEvent> all;
    EXPECT_EQ(DecodeTerminalInput(c.bytes, true, &all), c.bytes.size()) << c.name;
    EXPECT_EQ(all, c.eventsAtEnd) << c.name;
  }
}

// The same bytes arriving one at a time decode to the same events as arriving at once.
TEST(KeyDecoder, BytesArrivingOneByOneDecodeAlike) {
  // Mixes a plain letter, CSI, SGR mouse, SS3, tilde and alt forms, so that cuts fall inside each
  // kind of sequence. The last one is complete, so nothing needs the end of input to be decoded.
  const std::string bytes = "x\x1b[1;2C\x1b[<0;40;10M\x1bOB\x1b[3~\x1bz";
  std::vector<TtyEvent> whole;
  // The reference has to consume everything first, or the comparison below would be with a partial
  // result.
  ASSERT_EQ(DecodeTerminalInput(bytes, false, &whole), bytes.size());
  std::vector<TtyEvent> pieces;
  std::string pending;
  for (char byte : bytes) {
    pending += byte;
    // A result of 0 erases nothing, and the prefix grows by the next byte. The six bytes of shift
    // right stay pending until the final 'C' arrives. Events from all the calls gather in pieces,
    // so the decoder has to append to the vector, not clear it.
    pending.erase(0, DecodeTerminalInput(pending, false, &pieces));
  }
  // Catches a tail that is held back although its sequence is complete.
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(pieces, whole);
}

TEST(KeyDecoder, OverlongControlSequenceIsDroppedNotKept) {
  // With short parameters the final 'A' would make this an arrow key. Here 104 bytes go in, and
  // only the trailing 'q' may come out as a key.
  std::string noise = "\x1b[" + std::string(100, '1') + "A" + "q";
  std::vector<TtyEvent> events;
  size_t used = DecodeTerminalInput(noise, false, &events);
  // Nothing of the sequence turns into keys; what follows it still decodes.
  EXPECT_EQ(used, noise.size());
  EXPECT_EQ(events, std::vector<TtyEvent>{K('Q', 'q')});
}

}  // namespace
