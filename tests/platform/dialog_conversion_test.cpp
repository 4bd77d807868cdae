// The conversion of the stub's 3.x dialog templates to the 32-bit layout that Windows'
// dialog manager reads. It is portable code, so it is checked here on the build machine:
// the stub's two dialogs are encoded as the generator encodes them, parsed, converted,
// and the result is read back with a reader of the 32-bit layout written for this test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gen/dialog_templates.h"
#include "platform/common/dialog_template.h"
#include "platform/win32/dialog_conversion.h"

namespace {

// Reads the 32-bit layout: little-endian words, UTF-16 strings ended by 0.
struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  unsigned Word() {
    EXPECT_LE(at + 2, bytes.size());
    if (at + 2 > bytes.size()) return 0;
    unsigned value = bytes[at] | (bytes[at + 1] << 8);
    at += 2;
    return value;
  }
  uint32_t Dword() {
    uint32_t low = Word();
    return low | (static_cast<uint32_t>(Word()) << 16);
  }
  std::u16string Text() {
    std::u16string text;
    while (at < bytes.size()) {
      auto c = static_cast<char16_t>(Word());
      if (c == 0) return text;
      text += c;
    }
    ADD_FAILURE() << "string runs past the end";
    return text;
  }
  void Align() {
    while (at % 4) {
      EXPECT_EQ(bytes[at], 0) << "padding at " << at;
      ++at;
    }
  }
};

std::u16string Ascii(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

std::vector<uint8_t> Converted(const std::vector<uint8_t>& bytes) {
  DialogTemplate parsed;
  EXPECT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), &parsed));
  return ConvertDialogTemplate(parsed);
}

struct DialogCase {
  const char* name;
  const DialogSpec* spec;
};

class StubDialogConversion : public testing::TestWithParam<DialogCase> {};

TEST_P(StubDialogConversion, EveryFieldReachesTheSystemLayout) {
  const DialogSpec& spec = *GetParam().spec;
  std::vector<uint8_t> out = Converted(EncodeTemplate(spec));
  Reader r{out};

  EXPECT_EQ(r.Dword(), spec.style);
  EXPECT_EQ(r.Dword(), 0u) << "extended style";
  EXPECT_EQ(r.Word(), spec.controlCount);
  EXPECT_EQ(r.Word(), spec.x);
  EXPECT_EQ(r.Word(), spec.y);
  EXPECT_EQ(r.Word(), spec.cx);
  EXPECT_EQ(r.Word(), spec.cy);
  EXPECT_EQ(r.Word(), 0u) << "no menu";
  EXPECT_EQ(r.Word(), 0u) << "the standard dialog class";
  EXPECT_EQ(r.Text(), Ascii(spec.caption));
  EXPECT_EQ(r.Word(), spec.pointSize);
  EXPECT_EQ(r.Text(), Ascii(spec.faceName));

  for (int i = 0; i < spec.controlCount; ++i) {
    const ControlSpec& c = spec.controls[i];
    SCOPED_TRACE("control " + std::to_string(c.id));
    r.Align();
    EXPECT_EQ(r.Dword(), c.style);
    EXPECT_EQ(r.Dword(), 0u) << "extended style";
    EXPECT_EQ(r.Word(), c.x);
    EXPECT_EQ(r.Word(), c.y);
    EXPECT_EQ(r.Word(), c.cx);
    EXPECT_EQ(r.Word(), c.cy);
    EXPECT_EQ(r.Word(), c.id);
    if (c.classByte) {
      EXPECT_EQ(r.Word(), 0xFFFFu) << "a predefined class by ordinal";
      EXPECT_EQ(r.Word(), c.classByte) << "the ordinals are the 3.x class bytes";
    } else {
      EXPECT_EQ(r.Text(), Ascii(c.className));
    }
    EXPECT_EQ(r.Text(), Ascii(c.text));
    EXPECT_EQ(r.Word(), 0u) << "no creation data";
  }
  EXPECT_EQ(r.at, out.size()) << "nothing after the last control";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, StubDialogConversion,
                         testing::Values(DialogCase{"Main", &mainDialogSpec},
                                         DialogCase{"Password", &passwordDialogSpec}),
                         [](const testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

DialogTemplate OneControl(const std::string& caption, const std::string& className, const std::string& text) {
  DialogTemplate d;
  d.style = 0x80C80080;  // no DS_SETFONT: no font fields
  d.caption = caption;
  ControlTemplate c;
  c.id = 7;
  c.className = className;
  c.text = text;
  d.controls.push_back(c);
  return d;
}

// Texts are UTF-8 in the 3.x template and UTF-16 for the system, including characters
// beyond the basic plane; a byte that starts no UTF-8 sequence keeps its own value.
TEST(DialogConversion, TextsBecomeUtf16) {
  std::vector<uint8_t> out = ConvertDialogTemplate(
      OneControl("caf\xC3\xA9 \xE2\x82\xAC\xF0\x9D\x84\x9E", "Static", "a\xE9z"));
  Reader r{out};
  r.at = 4 + 4 + 2 + 8;
  EXPECT_EQ(r.Word(), 0u);
  EXPECT_EQ(r.Word(), 0u);
  EXPECT_EQ(r.Text(), std::u16string(u"caf\u00E9 \u20AC\U0001D11E"));
  // no font: the first control follows at once, aligned
  r.Align();
  r.at += 4 + 4 + 10;
  EXPECT_EQ(r.Word(), 0xFFFFu);
  EXPECT_EQ(r.Word(), 0x82u) << "class names are matched without regard to case";
  EXPECT_EQ(r.Text(), std::u16string(u"a\u00E9z"));
  EXPECT_EQ(r.Word(), 0u);
  EXPECT_EQ(r.at, out.size());
}

// An item after an odd-length text starts on the next 4-byte boundary; a class of our own
// goes by its name.
TEST(DialogConversion, ItemsStartOnDwordBoundaries) {
  for (const char* caption : {"", "a", "ab", "abc"}) {
    SCOPED_TRACE(std::string("caption '") + caption + "'");
    DialogTemplate d = OneControl(caption, "meter", "");
    d.controls.push_back(d.controls[0]);
    std::vector<uint8_t> out = ConvertDialogTemplate(d);
    Reader r{out};
    r.at = 4 + 4 + 2 + 8 + 2 + 2;
    r.Text();
    for (int i = 0; i < 2; ++i) {
      r.Align();
      EXPECT_EQ(r.at % 4, 0u);
      r.at += 4 + 4 + 10;
      EXPECT_EQ(r.Text(), u"meter");
      EXPECT_EQ(r.Text(), u"");
      EXPECT_EQ(r.Word(), 0u);
    }
    EXPECT_EQ(r.at, out.size());
  }
}

}  // namespace
