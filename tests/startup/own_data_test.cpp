// The stub's own data as generated at build time: the message table and both dialog
// templates, inflated with zlib as the oracle and read back field by field.
#include <zlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gen/stub_names.h"
#include "spine/message_data.h"

namespace {

// Checks the stub's compiled-in data against expected values spelled out in this test. Inflate
// unpacks a stream; MessageData applies it to the message table, whose entries are reached through
// messageOffsets: texts through Entry, the main dialog template as everything from entry 37 to the
// end. Template bytes go through Parse, which drives a Reader cursor and builds a Dialog, and
// ExpectDialog compares that with mainDialog or passwordDialog. The tests share no mutable state,
// since each inflates its own copy.
std::string Inflate(const uint8_t* stream, size_t length) {
  z_stream z{};
  // Negative window bits select raw deflate: the streams carry no zlib header or checksum, so the
  // size and content checks below have to notice wrong bytes.
  inflateInit2(&z, -15);
  std::string out(8192, '\0');
  z.next_in = const_cast<Bytef*>(stream);
  z.avail_in = static_cast<uInt>(length);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // One call must finish the stream. Data that outgrew the 8192 bytes of out would not return
  // Z_STREAM_END and so fails here.
  int result = inflate(&z, Z_FINISH);
  EXPECT_EQ(result, Z_STREAM_END);
  // Input left over means the length constant is larger than the stream itself.
  EXPECT_EQ(z.avail_in, 0u) << "the stream has trailing bytes";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// A template read back: a small cursor over the little-endian layout.
struct Reader {
  const std::string& bytes;
  size_t at = 0;
  // The bounds-checked at() throws on a template that ends too early, so the test fails instead of
  // reading past the data.
  uint8_t Byte() { return static_cast<uint8_t>(bytes.at(at++)); }
  // The low byte is fetched in a statement of its own because the operands of | have no fixed
  // order of evaluation. Bytes C4 00 give 0x00C4.
  uint16_t Word() { uint16_t low = Byte(); return static_cast<uint16_t>(low | Byte() << 8); }
  // Low word first: 0x00C4, then 0x90C8, gives 0x90C800C4. The high word is widened before the
  // shift, as it would otherwise be shifted as a signed int and could overflow.
  uint32_t Long() { uint32_t low = Word(); return low | uint32_t{Word()} << 16; }
  std::string Text() {
    size_t end = bytes.find('\0', at);
    std::string text = bytes.substr(at, end - at);
    at = end + 1;
    return text;
  }
};

struct Control {
  uint16_t x, y, cx, cy, id;
  uint32_t style;
  std::string cls;  // "\x80" button, "\x81" edit, "\x82" static, or a class name
  std::string text;
  // The defaulted comparison covers each member, so a field added here is compared by ExpectDialog
  // without further work.
  bool operator==(const Control&) const = default;
};

struct Dialog {
  uint32_t style;
  uint16_t x, y, cx, cy;
  std::string menu, cls, caption;
  uint16_t pointSize;
  std::string face;
  std::vector<Control> controls;
  bool operator==(const Dialog&) const = default;
};

Dialog Parse(const std::string& bytes) {
  Reader r{bytes};
  Dialog d;
  d.style = r.Long();
  // The control count sits between the style and the position, so it must be read here although it
  // is used only after the header.
  uint8_t count = r.Byte();
  d.x = r.Word(), d.y = r.Word(), d.cx = r.Word(), d.cy = r.Word();
  d.menu = r.Text(), d.cls = r.Text(), d.caption = r.Text();
  d.pointSize = r.Word();
  d.face = r.Text();
  for (int i = 0; i < count; ++i) {
    Control c;
    c.x = r.Word(), c.y = r.Word(), c.cx = r.Word(), c.cy = r.Word(), c.id = r.Word();
    c.style = r.Long();
    // Peeks without moving the cursor. A set high bit means a one-byte class with no terminator;
    // otherwise this byte is already the first letter of a name such as "meter", which Text must
    // still see.
    uint8_t first = static_cast<uint8_t>(bytes.at(r.at));
    c.cls = first & 0x80 ? std::string(1, static_cast<char>(r.Byte())) : r.Text();
    c.text = r.Text();
    // Each control ends with a count of extra bytes. It has to be zero, because Parse does not
    // skip such bytes and the next control would be read from the wrong place.
    EXPECT_EQ(r.Byte(), 0) << "control " << c.id << " has extra bytes";
    d.controls.push_back(c);
  }
  EXPECT_EQ(r.at, bytes.size()) << "bytes after the last control";
  return d;
}

// These stay above the dialogs, which copy them during initialisation; within one source file that
// runs from top to bottom.
const std::string BUTTON = "\x80", EDIT = "\x81", STATIC = "\x82";

// The layout of the main dialog, control by control in tab order.
const Dialog mainDialog = {
    0x90C800C4, 94, 23, 230, 114, "", "", "", 8, "MS Sans Serif",
    {{6, 6, 162, 19, 101, 0x50020000, STATIC, ""},
     {6, 27, 74, 8, 105, 0x50020000, STATIC, "Unzip To &Folder: "},
     {6, 39, 162, 12, 106, 0x50810080, EDIT, ""},
     {6, 56, 161, 10, 102, 0x50010003, BUTTON, "&Overwrite Files Without Prompting"},
     {6, 70, 166, 10, 111, 0x50010003, BUTTON, ""},
     {174, 6, 50, 14, 1, 0x50010001, BUTTON, "&Unzip"},
     {174, 24, 50, 14, 113, 0x50010000, BUTTON, "Run &Ferrox"},
     {174, 42, 50, 14, 2, 0x50010000, BUTTON, "&Close"},
     {174, 78, 50, 14, 104, 0x50010000, BUTTON, "&Help"},
     {174, 60, 50, 14, 112, 0x50010000, BUTTON, "&About"},
     {17, 82, 153, 8, 103, 0x50020000, STATIC, ""},
     {0, 101, 230, 8, 109, 0x50020081, STATIC, ""},
     {6, 98, 218, 12, 201, 0x50800000, "meter", ""}}};

const Dialog passwordDialog = {
    0x90C800C4, 71, 71, 186, 76, "", "", "Ferrox Self-Extractor - Password", 8, "MS Sans Serif",
    {{6, 6, 174, 24, 401, 0x50020000, STATIC,
      "This self-extracting Zip file is password protected.\n\nPlease type the &password:"},
     {6, 38, 174, 12, 402, 0x508100A0, EDIT, ""},
     {35, 56, 50, 14, 1, 0x50010001, BUTTON, "OK"},
     {101, 56, 50, 14, 2, 0x50010000, BUTTON, "Cancel"}}};

void ExpectDialog(const std::string& bytes, const Dialog& expected) {
  Dialog actual = Parse(bytes);
  EXPECT_EQ(actual.style, expected.style);
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.cx, expected.cx);
  EXPECT_EQ(actual.cy, expected.cy);
  EXPECT_EQ(actual.menu, "");
  EXPECT_EQ(actual.cls, "");
  EXPECT_EQ(actual.caption, expected.caption);
  EXPECT_EQ(actual.pointSize, expected.pointSize);
  EXPECT_EQ(actual.face, expected.face);
  // Stops before the loop when the counts differ, since the loop indexes both lists by the
  // expected size.
  ASSERT_EQ(actual.controls.size(), expected.controls.size());
  for (size_t i = 0; i < expected.controls.size(); ++i)
    EXPECT_TRUE(actual.controls[i] == expected.controls[i]) << "control #" << i + 1;
}

std::string MessageData() { return Inflate(messageStream, messageStreamLength); }

// Stops at the first zero byte, so it suits texts only. Entry 37 is binary and would be cut after
// its first byte, C4.
std::string Entry(const std::string& data, int n) { return std::string(data.c_str() + messageOffsets[n]); }

TEST(OwnDataTest, MainTemplateFollowsTheTextsAndEndsTheData) {
  std::string data = MessageData();
  ASSERT_LE(data.size(), MESSAGE_BLOCK_SIZE) << "the inflated table must fit the stub's block";
  EXPECT_EQ(MSG_MAIN_TEMPLATE, MESSAGE_TEXT_COUNT);
  ASSERT_EQ(data.size() - messageOffsets[MSG_MAIN_TEMPLATE], 344u);
  ExpectDialog(data.substr(messageOffsets[MSG_MAIN_TEMPLATE]), mainDialog);
}

TEST(OwnDataTest, PasswordTemplate) {
  std::string bytes = Inflate(passwordTemplateStream, passwordTemplateLength);
  ASSERT_EQ(bytes.size(), 220u);
  ExpectDialog(bytes, passwordDialog);
}

TEST(OwnDataTest, TextsFollowOneAnotherInIndexOrder) {
  std::string data = MessageData();
  EXPECT_EQ(messageOffsets[0], 0);
  for (int n = 0; n < MESSAGE_TEXT_COUNT; ++n) {
    size_t end = data.find('\0', messageOffsets[n]);
    EXPECT_EQ(end + 1, messageOffsets[n + 1]) << "entry " << n;
  }
}

// The texts other parts compare, format or show as they stand.
struct TextCase {
  int n;
  const char* text;
};

const TextCase exactTexts[] = {
    {0, "No password specified"},
    {1, "Incorrect password specified"},
    {2, "NOAUTO"},
    {4, "AUTO"},
    {5, "Abort unzip operation?"},
    {6, "File %s is in use by the system.  Skipping ..."},
    {7, "Unzip Aborted"},
    {8, "Error %d running command %s"},
    {9, "Error changing to \"Unzip To\" folder"},
    {10, "File %s already exists.  Overwrite file?"},
    {11, "No folder specified."},
    {12, "\\TEMP"},
    {13, "This file is intended for use under Windows 95 or a system with compatible long "
         "filename support.\nOn the version of Windows you are currently running, any long "
         "filenames will probably be truncated and improper operation may result.\n\n"
         "Continue anyway?"},
    {14, "TEMP="},
    {15, "%d file(s) unzipped successfully"},
    {16, "To unzip all files in %s to the specified folder press the Unzip button."},
    {17, "Ferrox"},
    {18, "extensions"},
    {19, "When Done Unzipping &Run: "},
    {20, "File \"%s\" has an unsafe name.  Skipping ..."},
    {22, "Can't create output file: %s"},
    {23, "Unsupported compression method"},
    {24, "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: file "
         "transfer error."},
    {25, "Invalid ZIP header.  Possible cause: file transfer error."},
    {26, "Could not create \"%s\" - aborting unzip operation"},
    {28, "Unzipping %s"},
    {29, "Error writing to %s.  Possible cause: disk full."},
    {30, "Error reading %s.  Possible cause: bad disk or file transfer error."},
    {31, "I/O error on file.  Possible cause: file transfer error."},
    {32, "To unzip all files in %s press the \"Unzip\" button. Files will be unzipped to the "
         "folder specified in the \"Unzip To Folder\" field. This folder will be created if it "
         "does not exist.\n\nYou can also unzip this file with a standard zip utility like "
         "Ferrox or PKUNZIP."},
    {33, "Zip file is damaged, truncated, or has been changed since it was created.   If you "
         "downloaded this file, try downloading again."},
    {35, "No folder specified, and no TEMP folder could be made for this run.  Name the folder to "
         "unzip to."},
    {36, "Folder \"%s\" or a folder above it belongs to another user - aborting unzip operation"},
    {37, "ZIP damaged: file %s: Bad authentication code.  Possible cause: wrong password or file "
         "transfer error."},
    {38, "Path too long: %s.  A path may have at most 260 characters: choose a shorter folder "
         "to unzip to."},
};

TEST(OwnDataTest, TextsAreExact) {
  std::string data = MessageData();
  for (const TextCase& c : exactTexts) EXPECT_EQ(Entry(data, c.n), c.text) << "entry " << c.n;
}

TEST(OwnDataTest, OwnTextsHaveTheirShape) {
  std::string data = MessageData();
  std::string notFound = Entry(data, 21);
  // Three paragraphs, and no address to visit.
  size_t first = notFound.find("\n\n"), second = notFound.find("\n\n", first + 2);
  ASSERT_NE(second, std::string::npos) << notFound;
  EXPECT_EQ(notFound.find("\n\n", second + 2), std::string::npos) << notFound;
  EXPECT_NE(notFound.find("Ferrox"), std::string::npos);
  std::string about = Entry(data, 34);
  // rfind from position 0 can match only at the start, so this tests a prefix; the version number
  // that follows is left open.
  EXPECT_EQ(about.rfind("This self-extracting Zip file was created by\n\nFerrox Self-Extractor ", 0), 0u)
      << about;
  for (const std::string& text : {notFound, about})
    for (const char* address : {"http", "www.", ".com", "@"})
      EXPECT_EQ(text.find(address), std::string::npos) << text;
}

}  // namespace
