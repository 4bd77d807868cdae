// The run's own TEMP folder (made when the user has no TEMP), and its removal.
#pragma once

namespace posix {

// Removes the run's own TEMP folder when nothing was put into it. Safe in a signal
// handler, so a run ended by a signal leaves no empty folder behind either.
void RemovePrivateTemp();

// Ends the run by the signal number as its ordinary action would, after removing the run's
// own TEMP folder if it is empty. Safe in a signal handler: the handlers of the signals
// that end a run call it last, when whatever else they hand back (the terminal) is back.
void EndBySignal(int number);

}  // namespace posix
