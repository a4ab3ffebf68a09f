#pragma once
// Counts heap allocations made through the global operator new, for benchmarks that must show an
// allocation-free steady frame. Linked into every benchmark program.

#include <cstdint>

namespace bench {

// Allocations made by this process so far (all threads).
uint64_t AllocationCount();

} // namespace bench
