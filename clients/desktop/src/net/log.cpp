/*
 * Joins a message and its fields into one line and writes it at warning level through an spdlog
 * logger named after the target, created on first use and found by name afterwards.
 */
#include "net/log.hpp"

#include <memory>
#include <string>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace tegul::net::log {

namespace {
std::shared_ptr<spdlog::logger> logger_for(std::string_view target) {
  std::string name(target);
  if (auto existing = spdlog::get(name)) return existing;
  auto created = spdlog::stdout_logger_mt(name);
  return created ? created : spdlog::default_logger();
}
}  // namespace

void warn(std::string_view target, std::string_view message, std::initializer_list<Field> fields) {
  std::string line(message);
  // A field named code with the value 4003 is appended as code="4003" after a space.
  for (const auto& [name, value] : fields) {
    line += ' ';
    line += name;
    line += "=\"";
    line += value;
    line += '"';
  }
  try {
    logger_for(target)->warn(line);
  } catch (const spdlog::spdlog_ex&) {
    // Two threads created the same logger at once; the line is dropped.
  }
}

}  // namespace tegul::net::log
