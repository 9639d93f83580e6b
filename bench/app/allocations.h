// Counts every operator new of the process, so a run can tell how many allocations it made.
#pragma once

namespace bench {

// Calls of operator new (and new[]) since the program started.
long Allocations();

}  // namespace bench
