#pragma once
// The plug-in sandbox as the rest of the program sees it: the one engine,
// modules compiled and checked against the call interface, one call of a
// module in a fresh sandbox under its limits, the user texts of what can go
// wrong, and the check of a plug-in's final answer for its entry point.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "plugins/wasm_engine.hpp"

namespace tegul::plugins {

// The longest question and answer of one call, in bytes.
inline constexpr std::size_t plugin_text_limit = 262'144;

struct PluginEngine {
  std::shared_ptr<const wasm::Engine> engine;
};
struct PluginModule {
  std::shared_ptr<const wasm::Module> module;
};

// The engine every plug-in is compiled with and run by; shared read-only.
tl::expected<std::shared_ptr<const PluginEngine>, std::string> plugin_engine_new();

// Compiles and checks a module without running any of it: no import of any
// kind, and the exports "memory", "tegul_alloc", "tegul_free", "tegul_call".
tl::expected<std::shared_ptr<const PluginModule>, std::string> plugin_link_module(const PluginEngine& engine,
                                                                                  std::string_view bytes);

// One call in a fresh sandbox: the answer's bytes as the module left them,
// or the user's text of what went wrong. Blocks the calling thread.
tl::expected<std::string, std::string> plugin_sandbox_call(const PluginEngine& engine, const PluginModule& module,
                                                           std::string_view input);

// The user's text of a fault at one of the call's steps ("iniciar",
// "alocar", "executar"); what a developer needs goes to the log.
std::string plugin_sandbox_error_text(std::string_view step, const wasm::Fault& fault);

// The entry points a plug-in offers, as the question names them.
enum class PluginHook : std::uint8_t { fit_to_limit = 0, compose_action = 1, message_action = 2 };
std::string_view plugin_hook_name(PluginHook hook);

// A plug-in's checked answer: a replacement text with an optional short
// label, or the parts a long message is split into.
struct PluginText {
  std::string text;
  std::optional<std::string> label;  // at most 40 characters
  friend bool operator==(const PluginText&, const PluginText&) = default;
};
struct PluginParts {
  std::vector<std::string> parts;  // 1 to 20, none blank, none over the limit
  friend bool operator==(const PluginParts&, const PluginParts&) = default;
};
using PluginRunResult = std::variant<PluginText, PluginParts>;

// Whether the final answer fits the entry point that was called.
tl::expected<PluginRunResult, std::string> plugin_result_check(PluginHook hook, std::uint64_t max_chars,
                                                               std::optional<std::vector<std::string>> send,
                                                               std::optional<std::string> text,
                                                               std::optional<std::string> label);

}  // namespace tegul::plugins
