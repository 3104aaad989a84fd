#pragma once
// The rules a plug-in manifest must pass before it is used: the id, the
// interface version, the lengths of the shown texts, the entry points, the
// configuration fields and the network domains. The same id rule keeps every
// plug-in id that becomes part of a path to a single plain folder name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "plugins/files.hpp"

namespace tegul::plugins {

// The version of the host's call interface that plug-ins must speak.
inline constexpr std::uint32_t supported_plugin_api_version = 0;

// 1 to `max_bytes` bytes of "a"-"z", "0"-"9" and "-", neither starting nor
// ending with "-". With 40 it is the rule of plug-in ids.
bool plugin_action_id_valid(std::string_view id, std::size_t max_bytes);
bool plugin_id_valid(std::string_view id);

// A public domain name of two or more lower-case labels: no IP literal, not
// only digits, no local top label ("lan", "local", "internal", "localhost").
bool plugin_domain_valid(std::string_view domain);

// Reads and checks a manifest text; gives it unchanged, or the translated
// text of the first rule it breaks.
tl::expected<PluginManifest, std::string> parse_plugin_manifest(std::string_view bytes);

}  // namespace tegul::plugins
