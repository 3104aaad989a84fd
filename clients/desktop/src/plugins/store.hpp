#pragma once
// The installed plug-ins as folders on disk: one sub-folder of the plug-ins
// folder per plug-in, named exactly its id, with its "manifest.json",
// "plugin.wasm" and "state.json". Every operation reads what it needs from
// disk and does blocking file work, so callers run it off the UI thread.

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

#include "models/catalog.hpp"
#include "plugins/files.hpp"
#include "plugins/host.hpp"

namespace tegul::plugins {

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

// The installed plug-ins ascending by id, or the error text.
using PluginStoreListing = tl::expected<std::vector<InstalledPlugin>, std::string>;

// The plug-in's folder; the translated "plugin desconhecido" when the id is
// no valid plug-in id, so no other text can reach a path.
tl::expected<std::filesystem::path, std::string> plugin_dir(const std::filesystem::path& root, std::string_view id);

// The checked manifest of a plug-in folder whose name is its id, else none
// (a folder with a broken manifest, or named otherwise, is logged).
std::optional<PluginManifest> plugin_load_manifest(const std::filesystem::path& folder);

// The records kept on disk; defaults when missing or unreadable.
PluginState plugin_read_state(const std::filesystem::path& root, std::string_view id);
PluginTrust plugin_read_trust(const std::filesystem::path& root);

// Logs a file-system failure and gives the translated text the user sees.
std::string plugin_file_error(const std::error_code& error);

PluginStoreListing plugin_store_list(const PluginHost& host);

// Deletes the vault entries of the plug-in's secret fields, then its folder.
// A plug-in that is not there counts as removed; an id that names anything
// but a plain sub-folder of the plug-ins folder (a link, a file) is refused.
tl::expected<void, std::string> plugin_uninstall(const PluginHost& host, std::string_view id);

// Uninstalls, forgets the plug-in's compiled modules and lists again; the
// uninstall's error text when it fails (the module cache is then untouched).
PluginStoreListing plugin_uninstall_and_list(PluginHost& host, std::string_view id);

// The listing, paired with the given catalogue entries unchanged.
std::pair<PluginStoreListing, std::vector<models::IndexPlugin>> plugin_list_with_entries(
    const PluginHost& host, std::vector<models::IndexPlugin> entries);

}  // namespace tegul::plugins
