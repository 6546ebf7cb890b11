// SIGINT and SIGTERM stop a converting command cleanly: it stops its encoder,
// whose tasks then remove their partial outputs, and reports what ended.
#pragma once

namespace clivora::cli {

// From now on SIGINT and SIGTERM only set the stop request.
void CatchStopSignals();
bool StopRequested();

}  // namespace clivora::cli
