// FindSignedFields: the PE header's checksum and certificate-table entry (see signed_image.h).
//
// The DOS header's word at 0x3C gives the PE signature's offset; behind the signature lie
// the 20-byte file header and the optional header, whose magic tells the 32-bit layout
// from the 64-bit one. Both keep the checksum at 64; the data directories begin at 96 or
// 112, and the certificate table is their fifth entry.
#include "startup/signed_image.h"

#include "format/little_endian.h"

namespace {

constexpr uint32_t PE_OFFSET_AT = 0x3C;
constexpr uint32_t OPTIONAL_HEADER = 24;  // signature (4) and file header (20)
constexpr uint32_t CHECKSUM = 64;
constexpr uint32_t CERTIFICATE_ENTRY = 4;

}  // namespace

SignedFields FindSignedFields(const uint8_t* image, uint32_t length) {
  SignedFields fields;
  if (length < PE_OFFSET_AT + 4 || image[0] != 'M' || image[1] != 'Z') return fields;
  uint32_t pe = Get32(image + PE_OFFSET_AT);
  if (pe > length || length - pe < OPTIONAL_HEADER + 2) return fields;
  if (Get32(image + pe) != 0x00004550) return fields;  // "PE\0\0"
  const uint8_t* optional = image + pe + OPTIONAL_HEADER;
  unsigned magic = Get16(optional);
  uint32_t directories = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
  if (!directories) return fields;
  uint32_t end = pe + OPTIONAL_HEADER + directories;
  if (end > length || Get32(image + end - 4) <= CERTIFICATE_ENTRY) return fields;  // entry count
  if (length - end < (CERTIFICATE_ENTRY + 1) * 8) return fields;
  fields.checksumAt = pe + OPTIONAL_HEADER + CHECKSUM;
  fields.certificateAt = end + CERTIFICATE_ENTRY * 8;
  return fields;
}
