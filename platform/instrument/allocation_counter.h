// Counts calls of the global operator new in a test or benchmark, to prove a path allocates
// nothing. Linking veerbird_allocation_counter replaces operator new and delete in the whole
// program. The replacement lives in its own file: inlined beside its callers, g++ mistakes its
// malloc/free pairing for a mismatched new/delete.
#pragma once

namespace instrument {
// Calls of operator new and new[] since the program started.
long AllocationCount();
}  // namespace instrument
