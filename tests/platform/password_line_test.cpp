// The password line at a terminal (a pseudo-terminal here), as the stub and mksfx read it:
// a signal that ends the program at the prompt gives the echo back first and then goes on
// to the action the program had for it; Ctrl-Z gives the echo back while stopped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/posix/password_line.h"

namespace {

bool EchoOn(int fd) {
  termios mode{};
  return tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ECHO);
}

// Waits, for at most ten seconds, until the terminal's echo is on or off.
bool WaitForEcho(int fd, bool on) {
  for (int tick = 0; tick < 1000; ++tick) {
    if (EchoOn(fd) == on) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return EchoOn(fd) == on;
}

// What the program had in place for the signal before it asked for the line.
enum class Earlier { kDefault, kOwnHandler, kIgnored };

// In the child: the descriptors its own handler reports on.
int reportFd = -1;
int terminalFd = -1;

// A program's own cleanup on the signal (as mksfx's removal of its output file): it tells
// whether the echo was back when it ran, then ends by the signal.
void OwnHandler(int number) {
  char seen = EchoOn(terminalFd) ? 'E' : 'e';
  (void)!write(reportFd, &seen, 1);
  signal(number, SIG_DFL);
  raise(number);
}

class PasswordLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal_, 0);
    ASSERT_TRUE(EchoOn(terminal_));
    ASSERT_EQ(pipe(report_), 0);
  }
  void TearDown() override {
    close(master_);
    close(terminal_);
    close(report_[0]);
  }

  // A child that asks for the line on the terminal, with the earlier action for signal;
  // it reports the line it read and exits 0 when the earlier action is back afterwards.
  pid_t StartReader(int number, Earlier earlier) {
    pid_t pid = fork();
    if (pid != 0) {
      close(report_[1]);
      return pid;
    }
    setpgid(0, 0);  // a job of its own, so that a stop stops it
    struct rlimit none {};
    setrlimit(RLIMIT_CORE, &none);
    reportFd = report_[1];
    terminalFd = terminal_;
    if (earlier == Earlier::kOwnHandler) signal(number, OwnHandler);
    if (earlier == Earlier::kIgnored) signal(number, SIG_IGN);
    std::string line;
    bool got = posix::ReadPasswordLine(terminal_, terminal_, "Password: ", &line,
                                       posix::PassToEarlierAction);
    (void)!write(report_[1], line.data(), line.size());
    struct sigaction after {};
    sigaction(number, nullptr, &after);
    bool back = after.sa_handler == (earlier == Earlier::kIgnored ? SIG_IGN : SIG_DFL);
    _exit(got && back ? 0 : 3);
  }

  // What the child reported, once it has closed its end.
  std::string Report() {
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(report_[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, got);
    return text;
  }

  // What the terminal showed: the prompt and whatever was echoed.
  std::string Shown() {
    std::string text;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    char buffer[256];
    for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) > 0;)
      text.append(buffer, got);
    return text;
  }

  void Type(const std::string& text) {
    ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  int master_ = -1, terminal_ = -1;
  int report_[2] = {-1, -1};
};

struct EndingCase {
  const char* name;
  int number;
  Earlier earlier;
};

class EndingAtThePrompt : public PasswordLineTest,
                          public ::testing::WithParamInterface<EndingCase> {};

// The echo is back before the program's own handler runs, and the program ends by the
// signal as that handler (or the ordinary action) says. A signal the program ignored stays
// ignored: the line is read on, and the ignoring is in place again afterwards.
TEST_P(EndingAtThePrompt, GivesTheEchoBackThenTakesTheEarlierAction) {
  const EndingCase& c = GetParam();
  pid_t pid = StartReader(c.number, c.earlier);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForEcho(terminal_, false)) << "the echo never went off";
  ASSERT_EQ(kill(pid, c.number), 0);
  if (c.earlier == Earlier::kIgnored) Type("still\n");
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(EchoOn(terminal_));
  std::string report = Report();
  if (c.earlier == Earlier::kIgnored) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(report, "still");
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.number) << status;
    EXPECT_EQ(report, c.earlier == Earlier::kOwnHandler ? "E" : "");
  }
  EXPECT_EQ(Shown().rfind("Password: ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndingAtThePrompt,
    ::testing::Values(EndingCase{"TermOwnHandler", SIGTERM, Earlier::kOwnHandler},
                      EndingCase{"HupOwnHandler", SIGHUP, Earlier::kOwnHandler},
                      EndingCase{"IntOwnHandler", SIGINT, Earlier::kOwnHandler},
                      EndingCase{"IntDefault", SIGINT, Earlier::kDefault},
                      EndingCase{"QuitDefault", SIGQUIT, Earlier::kDefault},
                      EndingCase{"HupIgnored", SIGHUP, Earlier::kIgnored},
                      EndingCase{"TermIgnored", SIGTERM, Earlier::kIgnored}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl-Z: stopped, the program leaves the terminal echoing for the shell; continued, it
// hides what is typed again and reads the line whole.
TEST_F(PasswordLineTest, StopGivesTheEchoBackUntilTheProgramContinues) {
  pid_t pid = StartReader(SIGINT, Earlier::kDefault);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitForEcho(terminal_, false));
  Type("half");
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_TRUE(EchoOn(terminal_)) << "stopped with the echo off";
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  ASSERT_TRUE(WaitForEcho(terminal_, false)) << "continued with the echo on";
  Type("-done\n");
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Report(), "half-done");
  EXPECT_TRUE(EchoOn(terminal_));
  std::string shown = Shown();
  EXPECT_EQ(shown.find("half"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("done"), std::string::npos) << shown;
}

}  // namespace
