// The X front end's pieces as units: what text is shown, what a keysym types, how text
// wraps in a real font, where the main dialog's controls lie and where a message box puts
// its icon, text and buttons. The font
// comes from a private Xvfb, so the widths are those the user would see.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include "platform/x11/x_keys.h"
#include "platform/x11/x_layout.h"
#include "platform/x11/x_library.h"
#include "platform/x11/x_text.h"
#include "support/main_template.h"
#include "support/scripted_user.h"
#include "x11/x_display.h"

namespace x11 {
// A box in a failure's message.
void PrintTo(const Box& box, std::ostream* out) {
  *out << box.x << "," << box.y << " " << box.width << " x " << box.height;
}
}  // namespace x11

namespace {

using namespace x11;

struct ShownCase {
  const char* name;
  std::string text;
  std::vector<std::string> shown;
};

// The shown text cut into its characters, as the painter and the layout index it.
std::vector<std::string> ShownCharacters(const std::string& text) {
  ShownText shown = ShowText(text);
  std::vector<std::string> characters;
  for (size_t i = 0; i < shown.count(); ++i)
    characters.emplace_back(shown.Characters(i, i + 1));
  return characters;
}

TEST(XText, ShownCharactersReplaceWhatCouldHideOrTurnText) {
  const ShownCase cases[] = {
      {"ascii", "ab", {"a", "b"}},
      {"two-byte and three-byte", "\xC3\xA9\xE2\x82\xAC", {"\xC3\xA9", "\xE2\x82\xAC"}},
      {"C0 and DEL", "a\tb\x7F", {"a", "?", "b", "?"}},
      {"C1", "\xC2\x85x", {"?", "x"}},
      {"right-to-left override", "a\xE2\x80\xAE" "b", {"a", "?", "b"}},
      {"first strong isolate", "\xE2\x81\xA8", {"?"}},
      {"broken sequence", "\xC3(", {"?", "("}},
      {"overlong slash", "\xC0\xAF", {"?", "?"}},
      {"surrogate", "\xED\xA0\x80", {"?", "?", "?"}},
      {"lead byte past the last plane", "\xF5\x80\x80", {"?", "?", "?"}},
      {"Latin-1 byte", "caf\xE9", {"c", "a", "f", "?"}},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShownCharacters(c.text), c.shown);
  }
  EXPECT_EQ(CharacterIndexAt("\xC3\xA9z", 2), 1);
  EXPECT_EQ(CharacterIndexAt("\xC3\xA9z", 3), 2);
}

TEST(XText, DecodingGivesBackWhatWasEncoded) {
  for (unsigned c : {0x41u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x20ACu, 0xFFFDu, 0x10000u,
                     0x1F389u, 0x10FFFFu}) {
    char bytes[5] = "xxxx";
    int length = EncodeUtf8(c, bytes);
    unsigned decoded = 0;
    EXPECT_EQ(DecodeUtf8(std::string_view(bytes, 5), 0, &decoded), length) << std::hex << c;
    EXPECT_EQ(decoded, c);
  }
  unsigned second = 0;
  EXPECT_EQ(DecodeUtf8("a\xE6\x97\xA5", 1, &second), 3);
  EXPECT_EQ(second, 0x65E5u);
}

// What a keysym types, as a string.
std::string Typed(KeySym keysym) {
  char bytes[4];
  return std::string(bytes, static_cast<size_t>(KeysymText(keysym, bytes)));
}

TEST(XKeys, KeysymsTypeTheirCharacters) {
  EXPECT_EQ(Typed(XK_a), "a");
  EXPECT_EQ(Typed(XK_eacute), "\xC3\xA9");
  EXPECT_EQ(Typed(XK_EuroSign), "\xE2\x82\xAC");
  EXPECT_EQ(Typed(0x1000000 + 0x0411), "\xD0\x91");  // Cyrillic capital be
  EXPECT_EQ(Typed(0x1000000 + 0x0085), "") << "a C1 control types nothing";
  EXPECT_EQ(Typed(XK_F1), "");
  EXPECT_EQ(Typed(XK_Return), "");
}

// A real font on a display of its own, shared by the tests below.
class XFontTest : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    server_ = new XDisplay(false);
    if (!server_->started() || !LoadXLibrary()) return;
    display_ = X().XOpenDisplay(server_->name().c_str());
    if (!display_) return;
    fonts_ = new Fonts();
    int screen = X().XDefaultScreen(display_);
    if (!fonts_->text.Open(display_, screen, 11, false) ||
        !fonts_->mark.Open(display_, screen, 24, true)) {
      delete fonts_;
      fonts_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    if (fonts_) {
      fonts_->text.Close(display_);
      fonts_->mark.Close(display_);
    }
    delete fonts_;
    if (display_) X().XCloseDisplay(display_);
    if (X().hasXft) X().FcFini();
    delete server_;
    fonts_ = nullptr;
    display_ = nullptr;
    server_ = nullptr;
  }
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_NE(fonts_, nullptr) << "no display or no font";
  }
  const DialogFont& font() const { return fonts_->text; }

  static XDisplay* server_;
  static Display* display_;
  static Fonts* fonts_;
};
XDisplay* XFontTest::server_ = nullptr;
Display* XFontTest::display_ = nullptr;
Fonts* XFontTest::fonts_ = nullptr;

// A text wrapped line by line: each line's characters and the index of its first one.
struct Line {
  std::string text;
  size_t firstCharacter;
};
std::vector<Line> WrapToWidth(const std::string& text, int width, const DialogFont& font) {
  ShownText shown = ShowText(text, true);
  std::vector<Line> lines;
  for (size_t first = 0, count = shown.count(); first <= count;) {
    WrappedLine line = WrapLine(shown, first, width, font);
    lines.push_back({std::string(shown.Characters(line.first, line.end)), line.first});
    first = line.next;
  }
  EXPECT_EQ(CountLines(shown, width, font), static_cast<int>(lines.size()));
  return lines;
}

std::vector<std::string> Texts(const std::vector<Line>& lines) {
  std::vector<std::string> out;
  for (const Line& line : lines) out.push_back(line.text);
  return out;
}

TEST_F(XFontTest, WrapBreaksAtBlanksThenInsideWordsAndKeepsCharacterIndices) {
  int width = font().Width("hello world");
  EXPECT_EQ(Texts(WrapToWidth("hello world again", width, font())),
            (std::vector<std::string>{"hello world", "again"}));
  EXPECT_EQ(Texts(WrapToWidth("abcdef", font().Width("abc"), font())),
            (std::vector<std::string>{"abc", "def"}));
  EXPECT_EQ(Texts(WrapToWidth("a\n\nb", width, font())),
            (std::vector<std::string>{"a", "", "b"}));
  // The blanks at a break belong to no line, also where they end a paragraph.
  EXPECT_EQ(Texts(WrapToWidth("one   \none", font().Width("one"), font())),
            (std::vector<std::string>{"one", "one"}));
  // The blank at the break is dropped, and the next line's first character is counted
  // in the whole text, '\n' included: so the underline of "&Beta" lands on its line.
  int widest = std::max({font().Width("one"), font().Width("two"), font().Width("Beta")});
  ASSERT_LT(widest, font().Width("one two"));
  std::vector<Line> lines = WrapToWidth("one two\nBeta", widest, font());
  ASSERT_EQ(Texts(lines), (std::vector<std::string>{"one", "two", "Beta"}));
  EXPECT_EQ(lines[1].firstCharacter, 4u);
  EXPECT_EQ(lines[2].firstCharacter, 8u);
  // Not one pixel is too few: the width the text needs keeps it on one line.
  EXPECT_EQ(WrapToWidth("hello world", width, font()).size(), 1u);
  EXPECT_EQ(WrapToWidth("hello world", width - 1, font()).size(), 2u);
}

// A character the dialog font lacks is measured in a font that has it, the one it is drawn
// in: CJK and emoji in fonts of their own (opened once), Latin and Greek in the dialog
// font; a text of several runs is as wide as its runs together.
TEST_F(XFontTest, CharactersTheFontLacksAreMeasuredInFontsThatHaveThem) {
  if (!font().xft()) GTEST_SKIP() << "core fonts only";
  struct {
    const char* name;
    std::string text;
    bool inDialogFont;
  } cases[] = {
      {"latin", "Aa", true},
      {"greek", "\xCE\xB1\xCE\xB2", true},
      {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC", false},
      {"emoji", "\xF0\x9F\x8E\x89\xF0\x9F\x9A\x80", false},
  };
  int sum = 0;
  std::string all;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned first = 0;
    DecodeUtf8(c.text, 0, &first);
    XftFont* own = font().FontFor(first);
    EXPECT_TRUE(X().XftCharExists(display_, own, first)) << "the missing glyph's box";
    EXPECT_EQ(own == font().xft(), c.inDialogFont);
    EXPECT_EQ(font().FontFor(first), own);
    XGlyphInfo extents{};
    X().XftTextExtentsUtf8(display_, own, reinterpret_cast<const FcChar8*>(c.text.data()),
                           static_cast<int>(c.text.size()), &extents);
    EXPECT_EQ(font().Width(c.text), extents.xOff);
    sum += extents.xOff;
    all += c.text;
  }
  EXPECT_EQ(font().Width(all), sum);
  EXPECT_NE(font().FontFor(0x65E5), font().FontFor(0x1F389));
}

// The stub's main dialog through the window manager and placed for X at the base units of
// a real font and of fonts as Windows' dialog manager has them at 96 and 192 dpi (7 x 13,
// 13 x 24; 7 x 14, the X front end's own at 96 dpi) and others: its client area and each
// control's place and size are the template's dialog units converted at those base units,
// each number on its own, which is what the system's dialog manager does with the same
// template (the Windows platform tests check that under Wine, at both resolutions, against
// the same conversion).
TEST_F(XFontTest, MainDialogLiesWhereADialogManagerWithTheSameBaseUnitsPutsIt) {
  TemplateDialog main;
  ASSERT_TRUE(LoadMainTemplate(&main));
  WNDCLASS meter{};
  meter.lpszClassName = "meter";
  meter.lpfnWndProc = DefWindowProc;
  RegisterClass(&meter);
  // The base width as a dialog manager rounds the 52 letters' average.
  EXPECT_EQ(font().averageWidth(),
            DialogBaseWidth(font().Width("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")));
  struct Base {
    int width, height;
  };
  const Base bases[] = {{font().averageWidth(), font().height()}, {6, 13}, {7, 13}, {7, 14},
                        {13, 24}, {5, 11}, {8, 15}, {9, 17}, {11, 21}, {17, 31}};
  for (const Base& base : bases) {
    SCOPED_TRACE(testing::Message() << base.width << " x " << base.height);
    Layout layout;
    layout.fonts = *fonts_;
    layout.scale = {base.width / 6.0, base.height / 13.0};
    ASSERT_EQ(layout.scale.BaseWidth(), base.width);
    ASSERT_EQ(layout.scale.BaseHeight(), base.height);
    auto x = [&](int units) { return DialogUnitsToPixels(units, base.width, DIALOG_UNITS_ACROSS); };
    auto y = [&](int units) { return DialogUnitsToPixels(units, base.height, DIALOG_UNITS_DOWN); };
    Placement placed;
    std::vector<std::pair<int, Box>> boxes;  // each control's id and box
    ScriptedUser user(seam);
    user.Then([&](HWND dialog) {
      WmWindowView frame;
      if (!WmDescribe(dialog, &frame)) return;
      placed = PlaceWindow(frame, layout);
      for (HWND child : WmChildWindows(dialog)) {
        WmWindowView view;
        if (WmDescribe(child, &view)) boxes.emplace_back(view.id, PlaceControl(placed, view, layout));
      }
      SendKey(VK_ESCAPE);
    });
    RunDialog(main.bytes, nullptr, [](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> BOOL {
      if (message == WM_COMMAND && wParam == IDCANCEL) EndDialog(hwnd, IDCANCEL);
      return message == WM_INITDIALOG;
    });
    EXPECT_EQ(placed.box.width, x(main.cx));
    EXPECT_EQ(placed.box.height, y(main.cy));
    ASSERT_EQ(boxes.size(), main.controls.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      const TemplateControl& control = main.controls[i];
      SCOPED_TRACE(control.id);
      EXPECT_EQ(boxes[i].first, control.id);
      EXPECT_EQ(boxes[i].second,
                (Box{x(control.x), y(control.y), x(control.cx), y(control.cy)}));
    }
  }
}

// The X front end's room for a message box's icon at the test's scale.
struct IconRoomFrontEnd {
  static inline Scale scale;
  static const WmDriver* Driver() {
    static const WmDriver driver = {
        .name = "x11-test",
        .iconSize = [](UINT, int* width, int* height) { IconRoom(scale, width, height); },
    };
    return &driver;
  }
};

// A message box with an icon: the icon at the left, the text right of it, the buttons
// below both and in the middle of the wider window, and a click on a button lands on that
// button; a box without an icon is as the window manager laid it out.
TEST_F(XFontTest, MessageBoxMakesRoomForItsIcon) {
  Layout layout;
  layout.fonts = *fonts_;
  layout.scale = {font().averageWidth() / 6.0, font().height() / 13.0};
  const Scale& scale = layout.scale;
  IconRoomFrontEnd::scale = scale;
  SetFrontEnd(IconRoomFrontEnd::Driver());
  struct NoFrontEnd {
    ~NoFrontEnd() { SetFrontEnd(nullptr); }
  } noFrontEndAfter;
  for (UINT icon : {MB_ICONSTOP, MB_ICONQUESTION, UINT{0}}) {
    SCOPED_TRACE(icon);
    // The box's controls as the painter places them.
    struct Control {
      WmKind kind;
      Box box;
      std::string label;
      RECT rect;      // the window manager's own, on the virtual screen
      POINT clicked;  // where a click in the middle of its box is delivered
    };
    WmWindowView frame;
    Placement placed;
    std::vector<Control> controls;
    ScriptedUser user(seam);
    user.Then([&](HWND box) {
      if (WmDescribe(box, &frame)) {
        placed = PlaceWindow(frame, layout);
        for (HWND child : WmChildWindows(box)) {
          WmWindowView view;
          if (WmDescribe(child, &view) && view.visible) {
            Box b = PlaceControl(placed, view, layout);
            POINT clicked =
                VirtualPoint(box, placed, b.x + b.width / 2, b.y + b.height / 2, layout);
            controls.push_back({view.kind, b, view.label, view.rect, clicked});
          }
        }
      }
      SendKey(VK_RETURN);
    });
    MessageBox(nullptr, "Abort unzip operation?", "Caption", MB_YESNO | icon);
    ASSERT_TRUE(frame.isMessageBox);
    const Control* text = nullptr;
    std::vector<const Control*> buttons;
    for (const Control& control : controls)
      (control.kind == WmKind::Static ? text : buttons.emplace_back(&control)) = &control;
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(buttons.size(), 2u);
    int left = buttons[0]->box.x, right = buttons[1]->box.x + buttons[1]->box.width;
    EXPECT_NEAR(left, placed.box.width - right, 2) << "the buttons are centred";
    for (const Control* button : buttons) {
      const RECT& rect = button->rect;
      EXPECT_TRUE(button->clicked.x >= rect.left && button->clicked.x < rect.right &&
                  button->clicked.y >= rect.top && button->clicked.y < rect.bottom)
          << button->label << ": a click in its middle lands on it";
    }
    if (!icon) {
      EXPECT_EQ(placed.icon.width, 0);
      EXPECT_EQ(text->box.x, scale.X(12));
      continue;
    }
    ASSERT_GT(placed.icon.width, 0);
    EXPECT_EQ(placed.icon.width, placed.icon.height) << "the icon is round, not squeezed";
    EXPECT_EQ(placed.icon.x, scale.X(12));
    EXPECT_GE(text->box.x, placed.icon.x + placed.icon.width);
    EXPECT_LE(text->box.x + font().Width(text->label), placed.box.width);
    for (const Control* button : buttons) {
      EXPECT_GE(button->box.y, placed.icon.y + placed.icon.height);
      EXPECT_LE(button->box.y + button->box.height, placed.box.height);
    }
  }
}

}  // namespace
