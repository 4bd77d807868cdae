// One version number, set in the build: mksfx --version, the manual page and the stub's
// About text all carry it. The manual page covers everything that --help lists.
#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>
#include <sstream>

#include "spine/message_data.h"
#include "support/sfx_file.h"
#include "support/temp_dir.h"

namespace {

const std::string kManualPage = SFX_BUILD_DIR "/mksfx.1";

// The manual page as a reader sees it: formatted as plain text.
std::string ManualText() {
  CommandResult text = RunCapture("groff -man -Tascii -P-c -P-b -P-o -P-u " + ShellQuote(kManualPage));
  EXPECT_EQ(text.status, 0) << text.output;
  return text.output;
}

std::string AboutText() {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string table(8192, '\0');
  z.next_in = const_cast<Bytef*>(messageStream);
  z.avail_in = messageStreamLength;
  z.next_out = reinterpret_cast<Bytef*>(table.data());
  z.avail_out = static_cast<uInt>(table.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  table.resize(z.total_out);
  inflateEnd(&z);
  return std::string(table.c_str() + messageOffsets[34]);
}

TEST(Version, IsTheProjectsInMksfxTheManualPageAndTheAboutText) {
  CommandResult version = RunCapture(ShellQuote(MksfxPath()) + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "mksfx " SFX_PROJECT_VERSION "\n");
  EXPECT_NE(ReadFile(kManualPage).find("\"Ferrox Self-Extractor " SFX_PROJECT_VERSION "\""),
            std::string::npos);
  // The About text's own lines stay as they are; the version follows the product's name.
  EXPECT_NE(AboutText().find("\n\nFerrox Self-Extractor " SFX_PROJECT_VERSION "\n\n"), std::string::npos)
      << AboutText();
}

TEST(ManualPage, CoversEveryOptionOfTheHelpAndTheStubsSide) {
  CommandResult help = RunCapture(ShellQuote(MksfxPath()) + " --help");
  ASSERT_EQ(help.status, 0);
  std::string page = ManualText();
  // Each option of the help's list heads an entry of its own in the page.
  std::regex option(R"(^\s+(-\w, )?(--?[a-z0-9][a-z0-9-]*))");
  int options = 0;
  std::istringstream lines(help.output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, option)) continue;
    std::string name = match[2];
    ++options;
    std::regex entry("\n {7}(-\\w, )?" + name + "(\\s|$)");
    EXPECT_TRUE(std::regex_search(page, entry)) << name << " has no entry in the manual page";
  }
  EXPECT_GT(options, 10) << help.output;
  // What --help cannot say: the self-extracting file's switches, its front ends and
  // its exit statuses.
  std::string flat = std::regex_replace(page, std::regex(" +"), " ");
  for (const char* text : {"OUT /AUTO [folder]", "OUT /NOAUTO", "\n FERROX_UI\n", "x11, tty or batch",
                           "\nEXIT STATUS\n", "\n 130 after Ctrl-C", "\n --password-file FILE\n",
                           "\nEXAMPLES\n"})
    EXPECT_NE(flat.find(text), std::string::npos) << text;
}

TEST(ManualPage, FormatsWithoutWarnings) {
  CommandResult check = RunCapture("groff -man -ww -z " + ShellQuote(kManualPage));
  if (check.status == 127) GTEST_SKIP() << "groff is not installed";
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output, "");
}

}  // namespace
