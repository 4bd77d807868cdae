// What front ends read of the window tree: windows in order, each described for drawing.
#include <algorithm>

#include "platform/common/screen_text.h"
#include "platform/wm/wm_internal.h"

using namespace wm;

const std::vector<HWND>& WmTopLevelWindows() { return TopLevelOrder(); }

namespace {
constinit const std::vector<HWND> none;
}

const std::vector<HWND>& WmChildWindows(HWND parent) {
  Window* window = FindWindowRecord(parent);
  return window ? window->children : none;
}

bool WmDescribe(HWND hwnd, WmWindowView* view) {
  Window* window = FindWindowRecord(hwnd);
  if (!window || !view) return false;
  // Filled in place: a view is described again and again while a screen is painted, and
  // its strings keep their room from one window to the next.
  WmWindowView& out = *view;
  out.hwnd = hwnd;
  out.parent = window->parent;
  out.owner = window->owner;
  out.style = window->style;
  out.id = window->id;
  out.kind = window->windowClass->kind;
  DWORD type = window->style & BS_TYPEMASK;
  if (out.kind == WmKind::PushButton && type == BS_AUTOCHECKBOX) out.kind = WmKind::CheckBox;
  out.underline = -1;
  out.rect = ScreenRect(window);
  out.visible = EffectivelyVisible(window);
  out.enabled = !(window->style & WS_DISABLED);
  out.focused = GetFocus() == hwnd;
  out.isDefault = out.kind == WmKind::PushButton && type == BS_DEFPUSHBUTTON;
  out.checked = window->checked;
  out.pressed = window->pressed;
  out.isMessageBox = window->isMessageBox;
  out.boxStyle = window->boxStyle;
  out.icon = {};
  if (window->icon.right > window->icon.left) {
    POINT origin = ClientOrigin(window);
    out.icon = {origin.x + window->icon.left, origin.y + window->icon.top,
                origin.x + window->icon.right, origin.y + window->icon.bottom};
  }
  out.caret = window->caret;
  out.selStart = window->selStart;
  out.selEnd = window->selEnd;
  out.scroll = window->scroll;
  if (out.kind == WmKind::Edit && (window->style & ES_PASSWORD)) {
    // One '*' per character; the offsets count characters, as each star is one byte.
    std::vector<size_t> starts = Utf8CharacterStarts(window->text);
    out.text.assign(starts.size(), '*');
    out.caret = CharacterIndex(starts, window->caret);
    out.selStart = CharacterIndex(starts, window->selStart);
    out.selEnd = CharacterIndex(starts, window->selEnd);
    out.scroll = CharacterIndex(starts, window->scroll);
  } else {
    out.text = window->text;
  }
  if (out.kind == WmKind::PushButton || out.kind == WmKind::CheckBox ||
      (out.kind == WmKind::Static && !(window->style & SS_NOPREFIX))) {
    StripPrefix(window->text, &out.label, &out.underline, nullptr);
  } else {
    out.label = out.text;
  }
  // Appended one by one: the same code as ExtTextOut's record of them.
  out.drawing.clear();
  for (const TextOutCall& call : window->drawing) out.drawing.push_back(call);
  return true;
}

std::vector<std::string> WmWrapText(const std::string& text, int columns) {
  size_t width = columns > 0 ? static_cast<size_t>(columns) : 1;
  std::vector<std::string> lines;
  // The same insertion as every other list of strings in the program.
  auto add = [&](const char* line, size_t size) { lines.push_back(std::string(line, size)); };
  std::string_view rest = text;
  for (;;) {
    size_t end = rest.find('\n');
    std::string_view paragraph(rest.data(), std::min(end, rest.size()));
    do {
      // The bytes of the characters that fit in width cells: at least one.
      size_t fits = 0, cells = 0;
      while (fits < paragraph.size()) {
        size_t next = NextCharacter(paragraph, fits);
        cells += static_cast<size_t>(WmCharacterCells(paragraph.substr(fits, next - fits)));
        if (cells > width && fits > 0) break;
        fits = next;
      }
      if (fits == paragraph.size()) {
        add(paragraph.data(), paragraph.size());
        break;
      }
      size_t cut = paragraph.rfind(' ', fits);
      if (cut == std::string_view::npos || cut == 0) {
        add(paragraph.data(), fits);
        paragraph.remove_prefix(fits);
      } else {
        add(paragraph.data(), cut);
        paragraph.remove_prefix(cut + 1);
      }
    } while (!paragraph.empty());
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}
