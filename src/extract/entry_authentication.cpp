// The authentication code of an AES entry, checked after its data as the CRC is.
#include "crypt/aes_entry.h"
#include "extract/extract.h"
#include "fileio/file_io.h"
#include "inflate/byte_source.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"

bool EntryAuthenticated() {
  // The code covers all the encrypted data, also any that the decoder left unread: the
  // byte source takes the rest into the code, piece by piece, and the code follows.
  sfx.inputLeft = 0;
  while (FillInput() != 0) {
  }
  uint8_t code[AES_CODE_BYTES];
  if (FileRead(sfx.archiveFile, code, AES_CODE_BYTES) != AES_CODE_BYTES) ShowReadError();
  return AesCodeMatches(code);
}
