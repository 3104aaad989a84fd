#pragma once
// The memory this test program takes through operator new, counted as it
// goes, so a test can tell the most the host held at once while it ran.

#include <cstddef>

namespace tegul::plugins::testing {

// From its making on: the most bytes held at once above what was held then.
class AllocationPeak {
 public:
  AllocationPeak();
  std::size_t rise() const;

 private:
  std::size_t start_;
};

}  // namespace tegul::plugins::testing
