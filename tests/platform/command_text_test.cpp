// The command-line text the stub's entry makes of argv: which arguments it puts in quotes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/command_text.h"

namespace {

struct JoinCase {
  const char* what;
  std::vector<const char*> arguments;  // after the program name
  const char* line;
};

class CommandText : public ::testing::TestWithParam<JoinCase> {};

// An argument is quoted only when it holds a blank, no double quote, and is not itself a
// switch with its folder: quoting those would hand the parser a folder ending in '"', or
// quotes in quotes that it reads as an empty folder.
TEST_P(CommandText, QuotesOnlyWhatNeedsIt) {
  std::vector<const char*> argv = {"setup"};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  EXPECT_EQ(posix::CommandLineText(static_cast<int>(argv.size()), argv.data()), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandText,
    ::testing::Values(
        JoinCase{"none", {}, ""},
        JoinCase{"plain_words", {"/AUTO", "/tmp/x"}, "/AUTO /tmp/x"},
        JoinCase{"folder_with_a_blank", {"/AUTO", "/tmp/my dir"}, "/AUTO \"/tmp/my dir\""},
        JoinCase{"switch_and_folder_in_one", {"/AUTO /tmp/x"}, "/AUTO /tmp/x"},
        JoinCase{"dash_switch_any_case", {"-aUto /tmp/my dir"}, "-aUto /tmp/my dir"},
        JoinCase{"noauto_with_more", {"/noauto later"}, "/noauto later"},
        JoinCase{"folder_quoted_by_the_user", {"/AUTO", "\"/tmp/my dir\""},
                 "/AUTO \"/tmp/my dir\""},
        JoinCase{"quote_inside", {"say \"hi\" there"}, "say \"hi\" there"},
        JoinCase{"keyword_without_switch", {"AUTO /tmp/x"}, "\"AUTO /tmp/x\""},
        JoinCase{"other_switch", {"/Q now"}, "\"/Q now\""}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.what); });

}  // namespace
