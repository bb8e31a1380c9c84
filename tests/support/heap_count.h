// The heap allocations a thread makes, counted by the program's own
// operator new (support/heap_count.cpp, linked only into the programs that
// count: it replaces every form of new and delete for the whole program).
// C allocations (malloc from C libraries such as Mesa's) are not counted.
#pragma once

#include <cstdint>

namespace heapcount {

// The operator new calls of the calling thread so far, of every form.
std::uint64_t Allocations();

}  // namespace heapcount
