// Counts calls of the global operator new in a test binary, to prove a path allocates nothing.
#pragma once

namespace testsupport {

// Number of operator new calls since the program started.
long AllocationCount();

}  // namespace testsupport
