#pragma once
// The plug-in files on disk: each plug-in's "manifest.json" (what it is,
// offers and asks for) and "state.json" (what the user decided), and
// "trust.json" at the top of the plug-ins folder (the newest accepted
// catalogue's version and its revocations), with "digests.json" beside it.
// The readers check form and types only; the host checks lengths, counts and
// versions afterwards.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "json/error.hpp"
#include "models/catalog.hpp"

namespace tegul::plugins {

struct FitToLimit {
  std::uint64_t max_input_chars = 0;  // the longest text, in characters, this entry point accepts
  friend bool operator==(const FitToLimit&, const FitToLimit&) = default;
};

struct PluginAction {
  std::string id;  // handed back to the plug-in when the action runs
  std::string label;
  friend bool operator==(const PluginAction&, const PluginAction&) = default;
};

struct PluginHooks {
  std::optional<FitToLimit> fit_to_limit;
  std::vector<PluginAction> compose_actions;
  std::vector<PluginAction> message_actions;
  friend bool operator==(const PluginHooks&, const PluginHooks&) = default;
};

struct PluginPermissions {
  std::vector<std::string> network;  // domains the plug-in asks to reach
  friend bool operator==(const PluginPermissions&, const PluginPermissions&) = default;
};

// Where a field's value is kept: "state.json", or the credential vault.
enum class PluginFieldKind : std::uint8_t { text, secret };

struct PluginField {
  std::string key;
  std::string label;
  PluginFieldKind kind = PluginFieldKind::text;
  std::optional<std::string> default_value;  // "default"
  friend bool operator==(const PluginField&, const PluginField&) = default;
};

struct PluginManifest {
  std::string id;
  std::string name;
  std::string version;
  std::uint32_t api_version = 0;
  std::string description;
  PluginHooks hooks;
  PluginPermissions permissions;
  std::vector<PluginField> fields;  // in display order
  friend bool operator==(const PluginManifest&, const PluginManifest&) = default;
};

struct PluginState {
  bool enabled = false;
  std::vector<std::string> granted_network;
  std::map<std::string, std::string> values;  // by field key
  friend bool operator==(const PluginState&, const PluginState&) = default;
};

struct PluginTrust {
  std::uint64_t index_version = 0;
  std::vector<models::Revoked> revoked;
  friend bool operator==(const PluginTrust&, const PluginTrust&) = default;
};

// The host's own record of the module each plug-in was installed with: the
// digest of "plugin.wasm" (lower-case hexadecimal SHA-256) by plug-in id, kept
// in "digests.json" at the top of the plug-ins folder. A run trusts this
// record, never a digest found beside the module.
using PluginDigests = std::map<std::string, std::string>;

// Whole-file readers: one record, then only blanks; at most 128 levels of
// nesting; every string UTF-8.
tl::expected<PluginManifest, json::Error> json_read_plugin_manifest(std::string_view bytes);
tl::expected<PluginState, json::Error> json_read_plugin_state(std::string_view bytes);
tl::expected<PluginTrust, json::Error> json_read_plugin_trust(std::string_view bytes);
tl::expected<PluginDigests, json::Error> json_read_plugin_digests(std::string_view bytes);

// The files as written: every key, two spaces per level, no line end.
std::string plugin_trust_json(const PluginTrust& trust);
std::string plugin_state_json(const PluginState& state);
std::string plugin_digests_json(const PluginDigests& digests);

}  // namespace tegul::plugins
