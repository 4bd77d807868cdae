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
// Passes over the extra field of the local header, taking the AES record of an AES entry
// (whose compression method then becomes that of its data).
void ReadExtraField(uint16_t length);
bool IsBadNameChar(uint8_t c);
// Without long-name support: '/' becomes '\' and every bad name character '_' in entryName.
void MakeShortNameSafe();
bool BuildOutputPath();
bool CheckInUse(const char* path);
bool MakeParentDirs();
bool ConfirmOverwrite();
// Forgets the folders that earlier entries proved to exist; every pass starts afresh.
void ForgetKnownFolder();

// --- at a central header ---
// Gives the file that this pass wrote for the entry the Unix mode of an entry made on Unix
// (execute bits, symbolic link); header: the 42 bytes after the signature, with the name
// in entryName.
void RestoreEntryMode(const uint8_t* centralHeader);

// --- output ---
void ExtractFile();
// Copies the data of a stored entry into the output pieces (stored_copy.cpp).
void CopyStored();
void CreateOutputFile();
void CheckedWrite(int16_t result);
// For an AES entry after its data: whether the authentication code fits the data.
bool EntryAuthenticated();
bool PollAbort();
// The meter position for bytesDone: the integer percentage of totalSize, 0 when it is 0.
uint16_t MeterPercent(uint32_t done, uint32_t total);
