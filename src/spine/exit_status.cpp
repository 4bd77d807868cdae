// The exit status from the run's record: the pass, the stop boxes, the command.
#include "spine/exit_status.h"

#include "spine/sfx_state.h"

int ExitStatus() {
  // A command starts only after a pass that ran to its end; from then on its own status
  // tells the caller more than ours can.
  if (sfx.commandRun == COMMAND_STARTED) return EXIT_STATUS_OF_COMMAND;
  if (sfx.commandRun == COMMAND_NOT_STARTED) return EXIT_FAILED;
  if (sfx.lastPass != PASS_RAN_TO_END || sfx.stopBoxShown) return EXIT_FAILED;
  return EXIT_SUCCEEDED;
}
