#pragma once
// How long the user has not touched keyboard or mouse.

#include <chrono>
#include <optional>

namespace tegul::notify {

// None when the system cannot tell (then nobody counts as idle). Cheap; call
// it on the UI thread only.
std::optional<std::chrono::milliseconds> idle_seconds();

}  // namespace tegul::notify
