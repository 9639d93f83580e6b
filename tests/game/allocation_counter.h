// Counts calls of the global operator new in a test binary, to prove a path allocates nothing.
// The replacement lives in its own file: inlined beside its callers, g++ mistakes its
// malloc/free pairing for a mismatched new/delete.
#pragma once

namespace testsupport {
// Calls of operator new and new[] since the program started.
long AllocationCount();
}  // namespace testsupport
