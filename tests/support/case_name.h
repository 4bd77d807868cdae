// Names for the cases of parameterised tests, made from the values that tell them apart:
// GoogleTest takes only letters, digits and '_' in a name.
#pragma once

#include <cstdio>
#include <string>

// The words of text joined by '_': every run of other characters is one separator.
// Suits options and plain words ("--warn-short-names" gives "warn_short_names").
inline std::string WordsName(const std::string& text, const char* whenEmpty = "none") {
  std::string name;
  for (unsigned char c : text) {
    bool word = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (word) name += static_cast<char>(c);
    else if (!name.empty() && name.back() != '_') name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? whenEmpty : name;
}

// text with the characters that matter in paths and command lines spelled out, so that
// "/AUTO" and "-AUTO", or "a/b" and "a\b", get different names: "/AUTO C:\X" gives
// "slash_AUTO_C_colon_backslash_X". One blank separates; a run of blanks is "blanks";
// other characters are spelled as their code ("x26" for '&').
inline std::string SpelledName(const std::string& text, const char* whenEmpty = "empty") {
  auto isWord = [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  std::string name;
  auto add = [&name](const std::string& token) {
    if (!name.empty()) name += '_';
    name += token;
  };
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t end = i + 1;
    if (isWord(c)) {
      while (end < text.size() && isWord(static_cast<unsigned char>(text[end]))) ++end;
      add(text.substr(i, end - i));
    } else if (c == ' ') {
      while (end < text.size() && text[end] == ' ') ++end;
      if (end - i > 1) add("blanks");
    } else {
      switch (c) {
        case '/': add("slash"); break;
        case '\\': add("backslash"); break;
        case '-': add("dash"); break;
        case '"': add("quote"); break;
        case ':': add("colon"); break;
        case '.': add("dot"); break;
        default: {
          char code[4];
          std::snprintf(code, sizeof code, "x%02X", c);
          add(code);
        }
      }
    }
    i = end;
  }
  return name.empty() ? whenEmpty : name;
}
