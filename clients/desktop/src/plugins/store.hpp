#pragma once
// The installed plug-ins as folders on disk: one sub-folder of the plug-ins
// folder per plug-in, named exactly its id, with its "manifest.json",
// "plugin.wasm", "plugin.sha256" and "state.json". Every operation reads what
// it needs from disk and does blocking file work, so callers run it off the
// UI thread. Operations that change one plug-in's files hold that plug-in's
// lock, so they never interleave.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "json/value.hpp"
#include "models/catalog.hpp"
#include "plugins/files.hpp"
#include "plugins/host.hpp"

namespace tegul::plugins {

// The largest module a plug-in may have, in bytes.
inline constexpr std::size_t plugin_module_limit = 2'097'152;
// Text field values are kept to this many characters.
inline constexpr std::size_t plugin_value_limit = 300;

// One installed plug-in as the plug-in list shows it.
struct InstalledPlugin {
  PluginManifest manifest;  // checked
  // Every text field of the manifest: its stored value, else its default,
  // else the empty text. Secret fields never appear here.
  std::map<std::string, std::string> values;
  std::set<std::string> secrets_set;  // secret fields whose secret is stored and not empty
  bool enabled = false;               // switched on and not revoked
  bool revoked = false;               // the trust record revokes this version
  friend bool operator==(const InstalledPlugin&, const InstalledPlugin&) = default;
};

// What a run needs, made only when every check passed.
struct PreparedPlugin {
  PluginManifest manifest;
  std::string wasm;    // the module, at most plugin_module_limit bytes
  std::string sha256;  // its digest, lower-case hexadecimal
  // Field key to value for the plug-in: stored text values or defaults, and
  // the secrets themselves. Never logged.
  std::map<std::string, json::Value> config;
};

// A package the catalogue announced, checked and ready to be written.
struct VerifiedPackage {
  PluginManifest manifest;    // checked
  std::string manifest_json;  // the manifest text exactly as the package carried it
  std::string wasm;           // the module's bytes
};

// The installed plug-ins ascending by id, or the error text.
using PluginStoreListing = tl::expected<std::vector<InstalledPlugin>, std::string>;

// The installed plug-ins in the store's order and, after the catalogue and
// install tasks only, the catalogue's entries in catalogue order.
struct PluginList {
  std::vector<InstalledPlugin> installed;
  std::optional<std::vector<models::IndexPlugin>> catalogue;
};
using PluginListOutcome = tl::expected<PluginList, std::string>;  // or the error text

// The plug-in's folder; the translated "plugin desconhecido" when the id is
// no valid plug-in id, so no other text can reach a path.
tl::expected<std::filesystem::path, std::string> plugin_dir(const std::filesystem::path& root, std::string_view id);

// The checked manifest of a plug-in folder whose name is its id, else none
// (a folder with a broken manifest, or named otherwise, is logged).
std::optional<PluginManifest> plugin_load_manifest(const std::filesystem::path& folder);

// The records kept on disk; defaults when missing or unreadable.
PluginState plugin_read_state(const std::filesystem::path& root, std::string_view id);
PluginTrust plugin_read_trust(const std::filesystem::path& root);
PluginDigests plugin_read_digests(const std::filesystem::path& root);

// Writes "state.json" of an installed plug-in's folder (never creating it).
tl::expected<void, std::string> plugin_write_state(const std::filesystem::path& root, std::string_view id,
                                                   const PluginState& state);
// Writes a JSON file through a sibling "json.tmp" file and a rename, so
// readers see the old or the new file, never a part of one. The file is a
// private one (config/private_files.hpp) in a private folder.
tl::expected<void, std::string> plugin_write_json_file(const std::filesystem::path& file, std::string_view text);

// Logs a file-system failure and gives the translated text the user sees.
std::string plugin_file_error(const std::error_code& error);

PluginStoreListing plugin_store_list(const PluginHost& host);

// Switching on grants the manifest's network domains; switching off takes
// them back. A revoked version cannot be switched on.
tl::expected<void, std::string> plugin_set_enabled(PluginHost& host, std::string_view id, bool on);

// Stores the given values of the manifest's fields: text values trimmed and
// cut to plugin_value_limit characters; secret values exactly as typed, in
// the vault, unless blank (the stored secret then stays). A secret the vault
// cannot hold whole is refused, and then nothing is stored.
tl::expected<void, std::string> plugin_save_values(PluginHost& host, std::string_view id,
                                                   const std::map<std::string, std::string>& values);

// Every check before a run: installed, not revoked, switched on, network
// domains still granted, module size, and the module's digest against the
// host's record of the installed module.
tl::expected<PreparedPlugin, std::string> plugin_prepare_run(PluginHost& host, std::string_view id);

// Installs or updates a verified package: the new files are written into a
// sibling folder that then takes the plug-in folder's place, keeping its
// "state.json"; then the module's digest is recorded.
tl::expected<void, std::string> plugin_write_files(PluginHost& host, const VerifiedPackage& package);

// Deletes the vault entries of the plug-in's secret fields, then its folder
// and the record of its module. A plug-in that is not there counts as
// removed; an id that names anything but a plain sub-folder of the plug-ins
// folder (a link, a file) is refused.
tl::expected<void, std::string> plugin_uninstall(PluginHost& host, std::string_view id);

// Uninstalls, forgets the plug-in's compiled modules and lists again; the
// uninstall's error text when it fails (the module cache is then untouched).
PluginStoreListing plugin_uninstall_and_list(PluginHost& host, std::string_view id);

// The listing, paired with the given catalogue entries unchanged.
std::pair<PluginStoreListing, std::vector<models::IndexPlugin>> plugin_list_with_catalogue(
    const PluginHost& host, std::vector<models::IndexPlugin> entries);

}  // namespace tegul::plugins
