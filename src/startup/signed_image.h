// The two fields of a Windows program's header that code signing rewrites after mksfx has
// made the file: the image checksum and the certificate table's directory entry. The
// stub's own CRC counts them as zero, as it counts stubCrc, so that a signed file still
// passes its check. Any other image (not a PE file) has none.
#pragma once

#include <cstdint>

struct SignedFields {
  uint32_t checksumAt = 0;     // 4 bytes; 0 when absent
  uint32_t certificateAt = 0;  // 8 bytes (offset and size); 0 when absent
};

// Reads the header from the first bytes of the image (length of them at hand).
SignedFields FindSignedFields(const uint8_t* image, uint32_t length);
