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
// The name in entryName, as the archive stores it, in the form of this system: UTF-8 when
// the entry says so (flags bit 11) or was made on Unix or macOS with a name in valid
// UTF-8 beyond ASCII, else the OEM code page; then every character that no name may hold
// becomes '_' (see ReplaceUnheldNameChars). False when the result does not fit entryName.
bool DecodeEntryName(uint16_t flags, bool madeOnUnix);
// Whether DecodeEntryName replaced a character of the current entry's name.
bool EntryNameReplaced();
// Reads, before the walk, which entries were made on Unix or macOS (entry_origins.cpp);
// NextEntryMadeOnUnix answers for the next local header of the walk, in turn.
void ReadEntryOrigins();
bool NextEntryMadeOnUnix();
// Passes over the extra field of the local header, taking the 64-bit sizes of its zip64
// block where the local sizes are at the mark, and the AES record of an AES entry (whose
// compression method then becomes that of its data). True when it had a zip64 block.
bool ReadExtraField(uint16_t length);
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
// Closes the output file (sfx.outputFile 0 after). The system may refuse at the close what
// it took from earlier writes: a close that fails is a failed write, reported as one (the
// write error naming the file, the pass stops), unless a write of the file failed already.
void CloseOutputFile();
// Whether the size of the entry ExtractFile wrote last is the data descriptor's (the local
// header gives none); CheckWrittenSize stops the pass as damaged when the bytes written
// differ from size. ExtractFile checks the local header's size itself.
bool WrittenSizeFromDescriptor();
void CheckWrittenSize(uint64_t size);
// For an AES entry after its data: whether the authentication code fits the data.
bool EntryAuthenticated();
bool PollAbort();
