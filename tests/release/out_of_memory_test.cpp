// A shipped stub that runs out of memory ends at once, by abort and without a word: the
// allocation functions that keep the C++ runtime's exceptions out of the stubs must end it
// as the uncaught std::bad_alloc did, never hand a null block on to code that would write
// through it. The stub is started with a data limit below what its command-line text needs
// (the first block it takes); the same run with room to spare gets on to its own report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct Ended {
  int status = 0;  // as waitpid gives it
  std::string output;  // standard output and error together
};

// Runs program with the given arguments and a limit on its data (heap and all), with the
// batch front end so that no terminal or display is looked for.
Ended RunWithDataLimit(const std::string& program, const std::vector<std::string>& arguments,
                       rlim_t limit, const TempDir& temp) {
  std::string outputFile = temp.file("output");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  char ui[] = "FERROX_UI=batch";
  char* envp[] = {ui, nullptr};
  pid_t child = fork();
  if (child == 0) {
    int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(out, 2);
    rlimit data{limit, limit};
    setrlimit(RLIMIT_DATA, &data);
    execve(program.c_str(), argv.data(), envp);
    _exit(127);
  }
  Ended ended;
  waitpid(child, &ended.status, 0);
  ended.output = ReadFile(outputFile);
  return ended;
}

class OutOfMemory : public ::testing::TestWithParam<const char*> {};

TEST_P(OutOfMemory, EndsByAbortWithoutAWord) {
  TempDir temp;
  std::string stub = std::string(SFX_BUILD_DIR "/") + GetParam();
  // 1.5 MB of arguments (each below the system's limit for one), one text for the stub.
  std::vector<std::string> arguments(15, std::string(100000, 'x'));

  Ended starved = RunWithDataLimit(stub, arguments, rlim_t{1} << 20, temp);
  ASSERT_TRUE(WIFSIGNALED(starved.status)) << "status " << starved.status << ": " << starved.output;
  EXPECT_EQ(WTERMSIG(starved.status), SIGABRT);
  EXPECT_EQ(starved.output, "");

  // With room, the same run reads its own file and reports that it holds no archive.
  Ended fed = RunWithDataLimit(stub, arguments, rlim_t{64} << 20, temp);
  ASSERT_TRUE(WIFEXITED(fed.status)) << "status " << fed.status;
  EXPECT_EQ(WEXITSTATUS(fed.status), 1);
  EXPECT_NE(fed.output.find("Invalid ZIP header"), std::string::npos) << fed.output;
}

INSTANTIATE_TEST_SUITE_P(Stubs, OutOfMemory, ::testing::Values("sfxstub", "sfxstub-static"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name == "sfxstub" ? std::string("dynamic") : std::string("static");
                         });

}  // namespace
