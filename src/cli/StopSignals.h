// SIGINT and SIGTERM stop a converting command cleanly: it stops its encoder,
// whose tasks then remove their partial outputs, and reports what ended. The
// program then ends with 128 + the signal's number, as a shell reports a
// command a signal ended. A second signal ends the program at once.
#pragma once

namespace clivora::cli {

// From now on SIGINT and SIGTERM only set the stop request.
void CatchStopSignals();
bool StopRequested();
// The signal that asked to stop, or 0.
int StopSignal();

}  // namespace clivora::cli
