// CheckRunCommand: the program of --run, found among the entries or not.
#include "cli/run_check.h"

#include <algorithm>
#include <cstring>

#include "host/mksfx_error.h"

namespace {

constexpr uint32_t MODE_EXECUTE = 0111;
constexpr uint32_t MODE_TYPE = 0170000;
constexpr uint32_t MODE_FILE = 0100000;

bool IsSeparator(char c, bool windowsStub) { return c == '/' || (windowsStub && c == '\\'); }

// The name as an entry would hold it: separators as '/', no "." components, no leading
// separators. Empty when a ".." component makes it leave the target folder.
std::string EntryForm(const std::string& name, bool windowsStub) {
  std::string out;
  size_t at = 0;
  while (at <= name.size()) {
    size_t end = at;
    while (end < name.size() && !IsSeparator(name[end], windowsStub)) ++end;
    std::string part = name.substr(at, end - at);
    if (part == "..") return "";
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    at = end + 1;
  }
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool SameName(const std::string& a, const std::string& b, bool windowsStub) {
  return windowsStub ? Lower(a) == Lower(b) : a == b;
}

std::string BaseName(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Edit distance, for the closest name.
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool IsFolderEntry(const ZipEntry& entry) { return !entry.name.empty() && entry.name.back() == '/'; }

// The entry whose name is nearest to wanted: one with the same file name first (the
// shallowest), else the least edit distance. Null when the archive holds no file.
const ZipEntry* Closest(const std::string& wanted, const std::vector<ZipEntry>& entries, bool windowsStub) {
  const ZipEntry* best = nullptr;
  size_t bestScore = 0;
  std::string base = BaseName(wanted);
  for (const ZipEntry& entry : entries) {
    if (IsFolderEntry(entry)) continue;
    size_t depth = static_cast<size_t>(std::count(entry.name.begin(), entry.name.end(), '/'));
    size_t score = SameName(BaseName(entry.name), base, windowsStub) ? depth : 1000 + Distance(wanted, entry.name);
    if (!best || score < bestScore) {
      best = &entry;
      bestScore = score;
    }
  }
  return best;
}

// --run with its first word replaced by program, quoted for the author's shell.
std::string Suggestion(const std::string& command, const std::string& program, const std::string& replacement) {
  size_t at = command.find(program);
  std::string fixed = command;
  if (at != std::string::npos) fixed.replace(at, program.size(), replacement);
  else fixed = replacement;
  return fixed.find(' ') == std::string::npos ? "--run " + fixed : "--run \"" + fixed + "\"";
}

}  // namespace

std::string CommandProgram(const std::string& command, bool windowsStub) {
  std::string word;
  size_t at = 0;
  while (at < command.size() && (command[at] == ' ' || command[at] == '\t')) ++at;
  char quote = 0;
  for (; at < command.size(); ++at) {
    char c = command[at];
    if (windowsStub) {
      if (c == '"') quote = quote ? 0 : '"';
      else if ((c == ' ' || c == '\t') && !quote) break;
      else word += c;
      continue;
    }
    if (quote == '\'') {
      if (c == '\'') quote = 0;
      else word += c;
    } else if (c == '\\' && at + 1 < command.size() && (!quote || std::strchr("$`\"\\", command[at + 1]))) {
      word += command[++at];
    } else if (c == '"' && quote == '"') {
      quote = 0;
    } else if ((c == '"' || c == '\'') && !quote) {
      quote = c;
    } else if ((c == ' ' || c == '\t' || c == '\n') && !quote) {
      break;
    } else {
      word += c;
    }
  }
  return word;
}

std::vector<std::string> CheckRunCommand(const std::string& command, const std::vector<ZipEntry>& entries,
                                         bool windowsStub) {
  std::vector<std::string> warnings;
  // The Linux stub reads its texts in the path form where '\\' is the separator, so a
  // backslash would reach the command as '/'.
  if (!windowsStub && command.find('\\') != std::string::npos)
    Refuse("--run: a backslash reaches the command as '/' on Linux; quote with '...' or \"...\" instead");
  std::string program = CommandProgram(command, windowsStub);
  if (program.empty()) return warnings;
  bool hasSeparator = false;
  for (char c : program) hasSeparator = hasSeparator || IsSeparator(c, windowsStub);

  if (!hasSeparator) {
    for (const ZipEntry& entry : entries) {
      if (SameName(entry.name, program, windowsStub)) {
        warnings.push_back("warning: --run " + program + " runs the program " + program +
                           " found on PATH, not the archive's; ./" + program + " runs the archive's own");
        break;
      }
    }
    return warnings;
  }
  // An absolute name is a program of the user's machine.
  bool absolute = program[0] == '/' || (windowsStub && (program[0] == '\\' || (program.size() > 1 && program[1] == ':')));
  if (absolute) return warnings;

  std::string wanted = EntryForm(program, windowsStub);
  const ZipEntry* found = nullptr;
  for (const ZipEntry& entry : entries)
    if (!wanted.empty() && !IsFolderEntry(entry) && SameName(entry.name, wanted, windowsStub)) found = &entry;
  std::string head = "--run " + program + ": ";
  if (!found) {
    const ZipEntry* closest = Closest(wanted.empty() ? BaseName(program) : wanted, entries, windowsStub);
    if (!closest)
      Refuse(head + "the archive has no files; --no-run-check if it is a program on the user's machine");
    Refuse(head + "no such file in the archive; the archive has " + closest->name + "; did you mean " +
           Suggestion(command, program, "./" + closest->name) + "?");
  }
  uint32_t mode = found->externalAttributes >> 16;
  bool madeOnUnix = (found->versionMadeBy >> 8) == MADE_ON_UNIX;
  if (!windowsStub && madeOnUnix && (mode & MODE_TYPE) == MODE_FILE && !(mode & MODE_EXECUTE))
    Refuse(head + found->name + " has no execute bits; chmod +x it, or name its interpreter: --run \"sh " +
           program + "\"");
  return warnings;
}
