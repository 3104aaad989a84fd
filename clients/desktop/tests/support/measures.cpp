/*
 * Appends measures to one process-wide list, built on first use, and filters it by exact name.
 */
#include "measures.hpp"

namespace tegul::testing {

std::vector<Measure>& measures() {
  static std::vector<Measure> recorded;
  return recorded;
}

std::vector<double> measured(const std::string& name) {
  std::vector<double> out;
  for (const Measure& m : measures())
    if (m.name == name) out.push_back(m.ms);
  return out;
}

// The name and detail are copied, so the caller's text need not outlive the call.
void record_measure(std::string_view name, double ms, std::optional<std::string_view> detail) {
  measures().push_back({std::string(name), ms, detail ? std::optional<std::string>(*detail) : std::nullopt});
}

}  // namespace tegul::testing
