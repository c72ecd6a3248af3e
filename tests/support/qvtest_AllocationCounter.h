#pragma once

// Counting heap allocations in tests and benchmarks: a program that links
// qvtest_AllocationCounter.cpp gets operator new and delete of its own (all
// forms, on malloc and free), which count the allocations each thread makes
// while a counter of that thread is alive. Allocations made with malloc
// directly (the GL driver's, say) are not counted.

#include <cstdint>

namespace qvtest {

class AllocationCounter {
public:
  // Starts counting on this thread; counters nest, each with its own count.
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter &) = delete;
  AllocationCounter &operator=(const AllocationCounter &) = delete;

  // The allocations made on this thread since this counter was made.
  std::uint64_t Count() const;

private:
  std::uint64_t start_;
};

} // namespace qvtest
