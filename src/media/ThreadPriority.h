// The scheduling priority of a conversion: one of the six priorities (idle
// to highest) applied to threads as a nice value, with the batch or idle
// scheduling class for the low ones. Threads a thread starts begin with its
// priority, so applying it to the thread that starts a run's workers puts
// every thread of the run (readers, decoders, filters, encoders) at it.
#pragma once

namespace clivora::media {

// The nice value of a priority, 0 (idle) .. 5 (highest).
int NiceOfPriority(int priority);

// Puts the calling thread at `priority`. Raising a thread above normal needs
// a right the user may not have; then it stays at normal. False when the
// system refused the nice value asked for.
bool ApplyThreadPriority(int priority);

// Puts every thread of the process at `priority`, the calling one included;
// threads started later take it from the thread that starts them.
void ApplyProcessPriority(int priority);

}  // namespace clivora::media
