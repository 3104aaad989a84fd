/*
 * Reduces the filter text to one level for the root target and builds the default logger with it.
 * Parsing and installing are separate, so a filter can be judged without touching the process's
 * logger. An absent or invalid variable falls back to the default filter.
 */
#include "main/logging.hpp"

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "main/crash.hpp"
#include "config/text.hpp"

namespace tegul::startup {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<LogLevel> level_named(std::string_view text) {
  constexpr std::pair<std::string_view, LogLevel> names[] = {
      {"trace", LogLevel::trace}, {"debug", LogLevel::debug}, {"info", LogLevel::info},
      {"warn", LogLevel::warn},   {"error", LogLevel::error}, {"off", LogLevel::off},
  };
  // Equal length plus a matching start means the whole word matches, ignoring case: "WARN" is
  // taken, "warning" is not.
  for (auto [name, level] : names)
    if (text.size() == name.size() && config::starts_with_ascii_nocase(text, name)) return level;
  return std::nullopt;
}

spdlog::level::level_enum to_spdlog(LogLevel level) {
  switch (level) {
    case LogLevel::trace: return spdlog::level::trace;
    case LogLevel::debug: return spdlog::level::debug;
    case LogLevel::info: return spdlog::level::info;
    case LogLevel::warn: return spdlog::level::warn;
    case LogLevel::error: return spdlog::level::err;
    case LogLevel::off: break;
  }
  return spdlog::level::off;
}

}  // namespace

// Reads the directives from left to right, a later one replacing an earlier one of its kind.
// "debug,tegul=warn" sets bare to debug and own to warn and gives warn; "net=debug" names another
// target and gives off.
std::optional<LogLevel> log_filter_level(std::string_view filter) {
  if (trim(filter).empty()) return std::nullopt;
  std::optional<LogLevel> own, bare;
  while (true) {
    const std::size_t comma = filter.find(',');
    const std::string_view directive = trim(filter.substr(0, comma));
    // Empty directives are skipped, so a trailing comma as in "debug," does no harm.
    if (!directive.empty()) {
      const std::size_t eq = directive.find('=');
      if (eq == std::string_view::npos) {
        bare = level_named(directive);
        if (!bare) return std::nullopt;
      } else {
        const std::string_view target = trim(directive.substr(0, eq));
        const auto level = level_named(trim(directive.substr(eq + 1)));
        // Checked for other targets too: one bad directive voids the whole filter, even where its
        // level would not be used.
        if (target.empty() || !level) return std::nullopt;
        if (target == root_log_target) own = level;
      }
    }
    if (comma == std::string_view::npos) break;
    filter.remove_prefix(comma + 1);
  }
  return own ? own : bare ? bare : LogLevel::off;
}

void install_logging() {
  std::optional<LogLevel> level;
  if (const char* value = std::getenv(log_filter_variable); value && config::is_utf8(value)) level = log_filter_level(value);
  // The default filter parses to info, so level holds a value from here on.
  if (!level) level = log_filter_level(default_log_filter);
  try {
    auto sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    auto logger = std::make_shared<spdlog::logger>(std::string(root_log_target), std::move(sink));
    logger->set_level(to_spdlog(*level));
    // Lines at info and above reach the output at once; debug and trace lines may wait in the
    // buffer.
    logger->flush_on(spdlog::level::info);
    spdlog::set_default_logger(std::move(logger));
  } catch (const std::exception& e) {
    // Leaves a crash report only if the crash hook was installed before this call.
    fatal(std::string("logging could not be installed: ") + e.what());
  }
}

}  // namespace tegul::startup
