// LoadMessages: the stub's texts and main dialog template, inflated from its own data.
#include "inflate/inflate.h"
#include "spine/fatal.h"
#include "spine/message_data.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"

void LoadMessages() {
  sfx.messageBlock = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, MESSAGE_BLOCK_SIZE));
  if (!sfx.messageBlock) ShowHeaderCorrupt();

  // The stream is part of the checked stub image, so its result is not looked at; the
  // bounded decode keeps even a damaged stream inside the block.
  InflateToMemory(messageStream, messageStreamLength, reinterpret_cast<uint8_t*>(sfx.messageBlock),
                  MESSAGE_BLOCK_SIZE);

  // The texts come in the OEM form; the dialog template behind them is binary and stays.
  OemToAnsiBuff(sfx.messageBlock, sfx.messageBlock, messageOffsets[MESSAGE_TEXT_COUNT]);
}
