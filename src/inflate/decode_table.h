// Multi-level Huffman decode tables built from code lengths.
#pragma once

#include <cstdint>

struct DecodeEntry {
  uint8_t op;    // 0-13 literal/length base or distance with op extra bits; 15 literal...
  uint8_t bits;  // code bits used by this entry
  union {
    uint16_t value;
    DecodeEntry* next;  // sub-table
  };
};
using DecodeTable = DecodeEntry*;

int BuildDecodeTable(const uint16_t* lengths, uint16_t n, uint16_t s, const uint16_t* base,
                     const uint16_t* extra, DecodeTable* table, int16_t* width);
void FreeDecodeTable(DecodeTable table);
