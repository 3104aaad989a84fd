/*
 * Checks two pure functions through tables of input and expected result: one reads a log level out
 * of a filter text, the other builds the environment list for a new process. Neither test touches
 * the real environment.
 */
#include <gtest/gtest.h>

#include "main/logging.hpp"
#include "main/relaunch.hpp"

namespace tegul::startup {
namespace {

TEST(LogFilter, GivesTheRootTargetsLevel) {
  // `off` and nullopt differ: a well-formed filter that names only other targets gives `off`,
  // while an empty or malformed one gives no level.
  const std::pair<const char*, std::optional<LogLevel>> cases[] = {
      {"tegul=info", LogLevel::info},
      {"debug", LogLevel::debug},
      {"WARN", LogLevel::warn},
      {"warn,tegul=trace", LogLevel::trace},          // its own directive wins over a bare level
      {"tegul=error, debug", LogLevel::error},
      {"other=debug", LogLevel::off},                 // nothing for the root target
      {"tegul::perf=debug,info", LogLevel::info},
      {" tegul = debug ,", LogLevel::debug},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"verbose", std::nullopt},
      {"tegul=loud", std::nullopt},
      {"=info", std::nullopt},
  };
  for (auto [text, level] : cases) EXPECT_EQ(log_filter_level(text), level) << '"' << text << '"';
  EXPECT_EQ(log_filter_level(default_log_filter), LogLevel::info);
}

TEST(Relaunch, SetsVariablesInPlaceOrAtTheEnd) {
  const std::vector<std::string> base{"HOME=/home/a", "TEGUL_GRAPHICS=rich", "TEGUL_GRAPHICS_X=1", "PATH=/bin"};
  const EnvSetting set[] = {{"TEGUL_GRAPHICS", "light"}, {"NEW", "v"}};
  // A variable that is set loses its old entry and goes to the end, in the order of `set`.
  // TEGUL_GRAPHICS_X stays, so names are compared whole and not by prefix.
  EXPECT_EQ(environment_with(base, set), (std::vector<std::string>{"HOME=/home/a", "TEGUL_GRAPHICS_X=1", "PATH=/bin",
                                                                   "TEGUL_GRAPHICS=light", "NEW=v"}));
}

}  // namespace
}  // namespace tegul::startup
