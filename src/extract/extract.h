// One extraction pass over the appended archive, entry by entry.
#pragma once

#include <cstdint>

// --- the walk ---
int RunExtraction();  // 0 when the end record was reached, else the unwind code
void WalkArchive();
void SkipCentralHeader();
void SkipEndRecord();
void ReadEntryName(uint16_t count, char* name);
void SetCursorShape(uintptr_t id);
// Passes over count bytes of the archive by relative seeks that only ever move forward.
void SkipArchiveBytes(uint32_t count);

// --- one entry ---
void ExtractEntry();
bool IsBadNameChar(uint8_t c);
// Without long-name support: '/' becomes '\' and every bad name character '_' in entryName.
void MakeShortNameSafe();
bool BuildOutputPath();
bool CheckInUse(const char* path);
bool MakeParentDirs();
bool ConfirmOverwrite();
// A listing pass: the current entry's size, date, time and name as a pass would write it
// (relative to the target folder), reported as one line; entries that a pass passes over
// are not listed. Counts it for ListSummary.
void ListEntry();
// The lines after the entries: their count and total size.
void ListSummary();
// Forgets the folders that earlier entries proved to exist; every pass starts afresh.
void ForgetKnownFolder();

// --- at a central header ---
// Gives the file that this pass wrote for the entry the Unix mode of an entry made on Unix
// (execute bits, symbolic link); header: the 42 bytes after the signature, with the name
// in entryName.
void RestoreEntryMode(const uint8_t* centralHeader);

// --- output ---
void ExtractFile();
// Copies the data of a stored entry into the output pieces.
void CopyStored();
void CreateOutputFile();
void CheckedWrite(int16_t result);
bool PollAbort();
