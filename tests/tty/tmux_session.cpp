// The tmux-driven terminal of the end-to-end tests.
#include "tty/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {
// Each operation builds a tmux command line, runs it through the shell and hands back its output.
// Process id and this shared counter give every object its own socket, and so its own server,
// which the destructor kills. Later commands address the session "t" that the constructor creates.
// A failed command shows only in its output, often as empty text.
std::atomic<int> sessions{0};
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// The exit status is dropped, so a caller that needs it has the command echo a word on success.
std::string CaptureOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  pclose(pipe);
  return output;
}

TmuxSession::TmuxSession(int columns, int rows, const std::string& folder) {
  socket_ = "ferrox-tty-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
  // The empty configuration keeps user settings out, and the fixed PS1 gives tests a known prompt
  // to wait for.
  std::string command = "tmux -L " + socket_ + " -f /dev/null new-session -d -s t -x " +
                        std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
                        ShellQuote(folder) + " \"env PS1='$ ' sh\" && echo ok";
  started_ = CaptureOutput(command).find("ok") != std::string::npos;
}

TmuxSession::~TmuxSession() { Tmux("kill-server"); }

std::string TmuxSession::Tmux(const std::string& arguments) {
  return CaptureOutput("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void TmuxSession::Keys(const std::vector<std::string>& keys) {
  // Key names go to the shell unquoted.
  for (const std::string& key : keys) Tmux("send-keys -t t " + key);
}

// With -l tmux types the text literally: "Enter" is five letters, not the key.
void TmuxSession::Type(const std::string& text) { Tmux("send-keys -t t -l " + ShellQuote(text)); }

void TmuxSession::Resize(int columns, int rows) {
  Tmux("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxSession::PaneTerminal() {
  std::string name = Tmux("display-message -p -t t '#{pane_tty}'");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::string TmuxSession::Screen() { return Tmux("capture-pane -p -t t"); }

std::string TmuxSession::ScreenWithAttributes() { return Tmux("capture-pane -p -e -t t"); }

void TmuxSession::Cursor(int* column, int* row) {
  *column = *row = -1;
  // Without two numbers in the output, a coordinate not read stays -1.
  std::sscanf(Tmux("display-message -p -t t '#{cursor_x} #{cursor_y}'").c_str(), "%d %d", column,
              row);
}

// WaitUntil counts 20 polls to a second, which relies on these 50 ms.
void TmuxSession::Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
