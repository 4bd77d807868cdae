// Splitting a command line in place: blanks, tabs and quotes, and the words packed one
// after the other at the start of the text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/program_search.h"

namespace {

// A new case needs a name unique in the list and made of letters, digits and underscores, since
// `what` also becomes the test's name.
struct SplitCase {
  const char* what;
  const char* line;
  std::vector<std::string> words;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.what; }

class SplitCommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, PacksTheWordsAtTheStart) {
  const SplitCase& c = GetParam();
  // The split writes into its argument, so it gets a copy and the literal stays untouched.
  std::string text = c.line;
  size_t count = posix::SplitCommandLine(text.data());
  std::vector<std::string> words;
  const char* word = text.c_str();
  // Each step skips a word and its NUL: "a" and "b" packed from "  a\t b  " start at offsets 0 and
  // 2. An empty word moves on by one byte.
  for (size_t i = 0; i < count; ++i, word += strlen(word) + 1) {
    // size() still gives the length before the split, so a word may start no later than the
    // closing NUL. The assertion ends the test before a stray pointer is read.
    ASSERT_LT(word, text.c_str() + text.size() + 1) << "word " << i << " lies past the text";
    words.emplace_back(word);
  }
  EXPECT_EQ(words, c.words);
}

// Inside double quotes a backslash goes only before some characters: \$ gives $, but \x stays \x.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitCommandLine,
    ::testing::Values(
        SplitCase{"empty", "", {}},
        SplitCase{"only_blanks", "  \t ", {}},
        SplitCase{"one_word", "setup", {"setup"}},
        SplitCase{"blanks_and_tabs_around", "  a\t b  ", {"a", "b"}},
        SplitCase{"quoted_blank_and_empty_word", "tool \"two words\" plain  \"\"",
                  {"tool", "two words", "plain", ""}},
        SplitCase{"quotes_inside_a_word", "a\"b c\"d e", {"ab cd", "e"}},
        SplitCase{"quote_left_open", "\"open quote a\tb", {"open quote a\tb"}},
        SplitCase{"word_ends_at_the_last_character", "x yz", {"x", "yz"}},
        // As the POSIX shell splits a simple command, without expanding anything.
        SplitCase{"single_quotes_group_and_keep_all", "./setup.sh --prefix /opt/x 'two words' 'a\\b \"c\"'",
                  {"./setup.sh", "--prefix", "/opt/x", "two words", "a\\b \"c\""}},
        SplitCase{"single_quote_inside_double", "say \"it's\" 'say \"x\"'", {"say", "it's", "say \"x\""}},
        SplitCase{"backslash_outside_quotes", "a\\ b c\\'d \\\\", {"a b", "c'd", "\\"}},
        SplitCase{"backslash_in_double_quotes", "\"\\$ \\\" \\\\ \\x\"", {"$ \" \\ \\x"}},
        SplitCase{"escaped_quote_ends_no_word", "'it'\\''s' x", {"it's", "x"}},
        SplitCase{"empty_single_quotes", "a '' b", {"a", "", "b"}},
        SplitCase{"nothing_expanded", "echo $HOME `id` * ~ a;b|c", {"echo", "$HOME", "`id`", "*", "~", "a;b|c"}},
        SplitCase{"line_break_separates", "a\nb", {"a", "b"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.what); });

}  // namespace
