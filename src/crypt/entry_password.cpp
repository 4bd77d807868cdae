// The per-entry password test: reads the entry's encryption header (or, for an AES entry,
// its salt and verifier) and checks it against the password typed for the pass; and the
// decryption of the entry's data, by the entry's cipher.
#include "crypt/aes_entry.h"
#include "crypt/traditional.h"
#include "fileio/file_io.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"

namespace {
constexpr uint16_t ENCRYPTION_HEADER = 12;
}

uint16_t CheckEntryPassword() {
  if (!sfx.password) return 0;
  if (aesEntry.strength != 0) return CheckAesPassword();
  // The header is counted in the compressed size; an entry too short to hold it is damaged,
  // and counting 12 off its size would wrap around.
  if (sfx.compressedLeft < ENCRYPTION_HEADER) ShowFatal(MessageText(MSG_INVALID_HEADER));
  uint8_t header[ENCRYPTION_HEADER];
  if (FileRead(sfx.archiveFile, header, ENCRYPTION_HEADER) != ENCRYPTION_HEADER) ShowReadError();
  sfx.compressedLeft -= ENCRYPTION_HEADER;
  return CheckEncryptionHeader(header) == 0 ? 1 : 0;
}

void DecryptEntryData(uint8_t* data, uint16_t count) {
  if (aesEntry.strength != 0)
    DecryptAesData(data, count);
  else
    DecryptBuffer(data, count);
}
