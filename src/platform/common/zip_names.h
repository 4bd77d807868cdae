// Pieces of the systems' entry-name services that are the same everywhere.
#pragma once

// Replaces by '_' every control character of name (0x01-0x1F, 0x7F) and every byte of
// refused, which the system cannot hold in a name; TRUE when one was replaced.
bool ReplaceNameChars(char* name, const char* refused);
