#pragma once

namespace tegul {

// The version this build reports to the service and in crash reports.
inline constexpr const char* version = "0.2.6";

}  // namespace tegul
