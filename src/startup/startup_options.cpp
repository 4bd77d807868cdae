// ApplyStartupOptions: the header's option bits, the setup file's own switches, the
// start-up text, the command line and the long-name question, in the order the program
// takes them before its dialog.
#include "fileio/names.h"
#include "spine/fatal.h"
#include "spine/sfx_state.h"
#include "startup/startup.h"
#include "ui/ui.h"

uint16_t ApplyStartupOptions(char* commandLine) {
  SfxHeader header = StubHeader();
  sfx.overwriteAll = (header.flagsA & FLAG_A_OVERWRITE) ? 1 : 0;
  sfx.askPassword = (header.flagsB & FLAG_B_ENCRYPTED) ? 1 : 0;
  RegisterMeterClass(sfx.instance);
  TakeSetupSwitches(commandLine);
  bool passAhead = sfx.setupRequest == SETUP_PASS;

  // Shown before the command line is read, so an unattended run waits for it too. Help,
  // list and test are no pass: they answer without it.
  if (sfx.introText && passAhead) {
    MessageBox(nullptr, sfx.introText, title, MB_OK);
    sfx.introText = static_cast<char*>(LocalFree(sfx.introText));
  }

  if (header.flagsB & FLAG_B_AUTO) {
    sfx.autoMode = 1;
    ParseCommandLine(commandLine);
    // An unattended run that replaces files goes to the TEMP folder, whatever was named.
    if (sfx.autoMode == 1 && sfx.overwriteAll == 1) sfx.targetFolder[0] = 0;
  } else {
    ParseCommandLine(commandLine);
  }

  // What the pass makes is noted, so that it can go again once the command has ended.
  if (passAhead && (header.flagsA & FLAG_A_CLEANUP)) RecordMadeForCleanup();

  if (passAhead && !VolumeHasLongNames() && (header.flagsA & FLAG_A_WARN_SHORT_NAMES)) {
    if (MessageBox(nullptr, MessageText(MSG_NO_LONG_NAMES), title, MB_YESNO | MB_ICONQUESTION) != IDYES)
      return 0;
  }
  return 1;
}
