#pragma once
// The program's log: human-readable lines on standard output under the root
// target "tegul". The filter comes from the logging library's own variable
// (SPDLOG_LEVEL) in the usual form, directives separated by commas, each a
// level ("debug") or a target and a level ("tegul=debug"); without a valid
// one the filter is "tegul=info".

#include <cstdint>
#include <optional>
#include <string_view>

namespace tegul::startup {

inline constexpr const char* log_filter_variable = "SPDLOG_LEVEL";
inline constexpr std::string_view default_log_filter = "tegul=info";
inline constexpr std::string_view root_log_target = "tegul";

enum class LogLevel : std::uint8_t { trace, debug, info, warn, error, off };

// The level the filter gives the root target: its own directive, else a bare
// level, else off. None when the text is no valid filter (an unknown level,
// an empty target, nothing but blanks).
std::optional<LogLevel> log_filter_level(std::string_view filter);

// Makes the root logger the process's default logger, with the level of the
// filter variable or of the default filter. A failure is fatal.
void install_logging();

}  // namespace tegul::startup
