// Finding the program of a command line on Windows, by our own rules rather than the
// system's, which look in the program's own folder and the current folder first.
#pragma once

#include <string>

namespace w32 {

// The program of a command line as Windows' parser reads its first word: up to the first
// blank or tab that stands outside double quotes, the quotes taken out. rest gets the
// arguments after it as they stand (the blanks between left out).
std::wstring CommandProgram(const std::wstring& line, std::wstring& rest);

// Whether a folder is named on its own, whatever the current folder and drive: a drive with
// its root ("C:\...") or a network path ("\\server\share..."). "C:x", "\x" and "x" are not.
bool IsAbsoluteFolder(const std::wstring& folder);

// The file that program names, or empty when there is none. A name with a separator or a
// drive is taken relative to the current folder (the target folder, when a command runs);
// a bare name is looked up in the system folder, the Windows folder and the absolute
// entries of PATH, in that order, never in the program's own folder, the current folder
// or a relative entry of PATH. A name without one of the extensions .com, .exe, .bat, .cmd
// is tried with each of them, in that order, in each folder; a name with one as it stands.
std::wstring FindProgram(const std::wstring& program);

// Whether a found program is a batch file (.bat, .cmd), which the command interpreter runs.
bool IsBatchFile(const std::wstring& file);

// What CreateProcess is given to run file with the arguments rest: the program and the
// command line. A program file's own full path, quoted, is the line's first word; a batch
// file runs under the system folder's cmd.exe.
void ProcessCommand(const std::wstring& file, const std::wstring& rest, std::wstring& program,
                    std::wstring& commandLine);

}  // namespace w32
