// A terminal for end-to-end tests: a tmux server on a private socket running a shell, fed
// keys and read back as text. Every wait is bounded, and the server goes with the object.
#pragma once

#include <string>
#include <vector>

class TmuxSession {
 public:
  // A shell in a columns x rows terminal, started in folder.
  TmuxSession(int columns, int rows, const std::string& folder);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  // Keys by tmux's names ("Enter", "Tab", "Escape", "M-h", "C-c").
  void Keys(const std::vector<std::string>& keys);
  // Text typed as it stands, bytes included (an escape sequence arrives as one).
  void Type(const std::string& text);
  void Resize(int columns, int rows);
  // The terminal device of the shell's pane ("/dev/pts/N"), to read its settings.
  std::string PaneTerminal();
  // The screen as text, one line per row.
  std::string Screen();
  // The same with the cells' attributes as SGR sequences (tmux's capture-pane -e).
  std::string ScreenWithAttributes();
  // The terminal's cursor: column and row from 0.
  void Cursor(int* column, int* row);
  // Polls the screen until pred holds, for at most seconds; the last screen in *seen.
  template <typename Pred>
  bool WaitUntil(Pred pred, std::string* seen, int seconds = 30);
  bool WaitFor(const std::string& text, std::string* seen, int seconds = 30) {
    return WaitUntil([&](const std::string& s) { return s.find(text) != std::string::npos; },
                     seen, seconds);
  }

 private:
  static void Pause();  // a short sleep between polls
  std::string Tmux(const std::string& arguments);
  std::string socket_;
  bool started_ = false;
};

// Runs a command through the shell and returns what it wrote on standard output.
std::string CaptureOutput(const std::string& command);
// Quotes text for the shell.
std::string ShellQuote(const std::string& text);

template <typename Pred>
bool TmuxSession::WaitUntil(Pred pred, std::string* seen, int seconds) {
  for (int tick = 0; tick < seconds * 20; ++tick) {
    *seen = Screen();
    if (pred(*seen)) return true;
    Pause();
  }
  *seen = Screen();
  return pred(*seen);
}
