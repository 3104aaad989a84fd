/*
 * Looks up a limit, answering none for both a missing key and a negative value, while zero remains
 * a real limit.
 */
#include "models/limits.hpp"

namespace tegul::models {

std::optional<std::uint64_t> limit_value(const NamedLimits& limits, std::string_view key) {
    auto it = limits.find(key);
    if (it == limits.end() || it->second < 0) return std::nullopt;
    return static_cast<std::uint64_t>(it->second);
}

}  // namespace tegul::models
