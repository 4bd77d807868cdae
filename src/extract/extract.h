// One extraction pass over the appended archive, entry by entry.
#pragma once

#include <cstdint>

// --- the walk ---
int RunExtraction();  // 0 when the end record was reached, else the unwind code
void WalkArchive();
void SkipCentralHeader();
void SkipEndRecord();
// The zip64 end record, passed over by its size (remembering where it lay), and its
// locator, which must name that place.
void SkipZip64EndRecord();
void SkipZip64Locator();
void ReadEntryName(uint16_t count, char* name);
void SetCursorShape(uintptr_t id);
// Passes over count bytes of the archive by relative seeks that only ever move forward.
void SkipArchiveBytes(uint64_t count);

// --- one entry ---
void ExtractEntry();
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
// Copies the data of a stored entry into the output pieces.
void CopyStored();
void CreateOutputFile();
void CheckedWrite(int16_t result);
// Whether the size of the entry ExtractFile wrote last is the data descriptor's (the local
// header gives none); CheckWrittenSize stops the pass as damaged when the bytes written
// differ from size. ExtractFile checks the local header's size itself.
bool WrittenSizeFromDescriptor();
void CheckWrittenSize(uint64_t size);
bool PollAbort();
