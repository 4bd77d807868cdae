// The run's own TEMP folder (made when the user has no TEMP), and its removal.
#pragma once

namespace posix {

// Removes the run's own TEMP folder when nothing was put into it. Safe in a signal
// handler, so a run ended by a signal leaves no empty folder behind either.
void RemovePrivateTemp();

}  // namespace posix
