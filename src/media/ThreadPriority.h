// The scheduling priority of the calling thread, as a nice value (-20 the
// highest, 19 the lowest). Threads a thread starts begin with its value.
#pragma once

namespace clivora::media {

// Sets the calling thread's nice value; false when the system refused
// (raising a thread above normal needs a right the user may not have).
bool SetThreadNice(int nice);

// Lowers the calling thread's priority by `steps` nice steps, to 19 at most.
// Without that right it cannot be raised again: only for a thread that ends
// with the work it lowers itself for.
void LowerThreadPriority(int steps);

}  // namespace clivora::media
