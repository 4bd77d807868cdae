// Names and folders: exists, make, change, short and long forms, long-name support.
//
// Paths are OEM form (what the file system sees), at most 259 characters as Windows
// counts them (PathUnits); longer ones are refused with -1 and FileError 22 before any call.
#pragma once

#include <cstdint>

int16_t FileExists(const char* path);
int16_t FolderCall(const char* path, uint8_t function);  // 0x39 make, 0x3B change
int16_t MakeDir(const char* path);
int16_t ChangeDir(const char* path);
int16_t SelectDriveAndDir(const char* path);
void GetShortPath(char* result, const char* path);
void GetLongPath(char* result, const char* path);
uint16_t VolumeHasLongNames();
const char* PathFileName(const char* path);
char* PathFileName(char* path);
