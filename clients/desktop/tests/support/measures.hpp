#pragma once
// The named measures a program under test records, kept in order in place of
// the performance log: a sink to hand the program, and what it received.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tegul::testing {

struct Measure {
  std::string name;
  double ms = 0;
  std::optional<std::string> detail;
};

// What the sink received, in order.
std::vector<Measure>& measures();
// The values of one measure, in order.
std::vector<double> measured(const std::string& name);
// The sink itself.
void record_measure(std::string_view name, double ms, std::optional<std::string_view> detail);

}  // namespace tegul::testing
